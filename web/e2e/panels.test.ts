// The floating panels and the settings window as the desktop shows them: made hidden at
// start with their pages running, placed on the screen under the pointer, shown with or
// without the keyboard and hidden again.
import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { inPage, ipcFromPage, type RunningApp, startApp, waitFor } from "./app";
import { libraryReady } from "./library-pages";
import { artifacts } from "./screens";
import { type Geometry, visibleWindows as visibleWindowsOf, xTool } from "./x-windows";

let app: RunningApp;
let mainHandle: string;

const x = (tool: string, ...args: string[]) => xTool(app.env, tool, ...args);
const visibleWindows = (title: string) => visibleWindowsOf(app.env, title);

function panelWindow(title: string, width: number): Geometry | undefined {
  return visibleWindows(title).find((w) => w.width === width);
}

function activeWindow(): string {
  return x("xdotool", "getactivewindow");
}

async function command(name: string, body: unknown = {}): Promise<{ status: number; value: unknown }> {
  const { status, value } = await ipcFromPage(app, name, body);
  return { status, value };
}

// Makes the current page keep every delivery of the event in window.__got.
async function listenHere(event: string): Promise<void> {
  await inPage(
    app.driver,
    `window.__got = window.__got || [];
     document.addEventListener("quarn-shell-event", (e) => { if (e.detail.event === args[0]) window.__got.push(e.detail.payload); });
     const r = await fetch("ipc://localhost/shell:event.listen", { method: "POST", mode: "cors",
       headers: { "Content-Type": "application/json" }, body: JSON.stringify({ event: args[0] }) });
     return r.status;`,
    event,
  );
}

async function received(): Promise<unknown[]> {
  return (await app.driver.executeScript("return window.__got || []")) as unknown[];
}

// The WebDriver handle of the page at the address.
async function handleOf(page: string): Promise<string | undefined> {
  for (const handle of await app.driver.getAllWindowHandles()) {
    await app.driver.switchTo().window(handle);
    if ((await app.driver.getCurrentUrl()).includes(page)) {
      await app.driver.switchTo().window(mainHandle);
      return handle;
    }
  }
  await app.driver.switchTo().window(mainHandle);
  return undefined;
}

beforeAll(async () => {
  app = await startApp();
  await waitFor(async () => (await app.driver.getCurrentUrl()).startsWith("quarn-app://"), "the main page");
  mainHandle = await app.driver.getWindowHandle();
  await waitFor(async () => visibleWindows("Quarn").some((w) => w.width >= 1000), "the main window on screen");
});

afterAll(async () => {
  await app?.stop();
});

describe("floating panels", () => {
  test("the four panels are made at start with their pages loaded, draw them once out of sight and are hidden", async () => {
    for (const page of ["capture-hud.html", "quick-capture.html", "voice-recorder.html", "timer-notch.html"])
      expect(await handleOf(page), page).toBeDefined();
    // The settings window is made once the panels have drawn.
    await waitFor(async () => (await handleOf("settings.html")) !== undefined, "the panels drawn and the settings window made", 60000);
    expect(visibleWindows("Settings")).toEqual([]);
    expect(visibleWindows("New capture")).toEqual([]);
    expect(visibleWindows("Voice note")).toEqual([]);
    expect(panelWindow("Quarn", 336)).toBeUndefined();
    expect(panelWindow("Quarn", 384)).toBeUndefined();
  });

  test("quick capture draws its form on its first showing", async () => {
    await libraryReady(app);
    await command("shell:event.emit_to", { target: "main", event: "tray://action", payload: "note" });
    await waitFor(async () => panelWindow("New capture", 460) !== undefined, "quick capture on screen");
    const panel = panelWindow("New capture", 460)!;
    // The panel's surface alone is one colour; the form draws its field, text and buttons on it.
    const colours = () =>
      Number(x("convert", "x:root", "-crop", `${panel.width}x${panel.height}+${panel.x}+${panel.y}`, "+repage", "-format", "%k", "info:"));
    await waitFor(async () => colours() > 20, "the form drawn on the screen", 30000);
    mkdirSync(artifacts, { recursive: true });
    execFileSync("import", ["-window", "root", "-crop", `${panel.width}x${panel.height}+${panel.x}+${panel.y}`, "+repage", join(artifacts, "quick-capture-first-showing.png")], {
      env: app.env,
    });
    await command("hide_quick_capture");
    await waitFor(async () => panelWindow("New capture", 460) === undefined, "quick capture hidden");
  });

  test("a hidden panel's page keeps running and answers an event", async () => {
    const hud = (await handleOf("capture-hud.html"))!;
    await app.driver.switchTo().window(hud);
    await inPage(
      app.driver,
      `window.__ticks = 0; setInterval(() => window.__ticks++, 100);
       document.addEventListener("quarn-shell-event", (e) => {
         if (e.detail.event !== "e2e://ping") return;
         fetch("ipc://localhost/shell:event.emit_to", { method: "POST", mode: "cors",
           headers: { "Content-Type": "application/json" },
           body: JSON.stringify({ target: "main", event: "e2e://pong", payload: { echo: e.detail.payload, hidden: document.hidden } }) });
       });
       await fetch("ipc://localhost/shell:event.listen", { method: "POST", mode: "cors",
         headers: { "Content-Type": "application/json" }, body: JSON.stringify({ event: "e2e://ping" }) });
       return true;`,
    );
    await app.driver.switchTo().window(mainHandle);
    await listenHere("e2e://pong");
    await inPage(
      app.driver,
      `await fetch("ipc://localhost/shell:event.emit_to", { method: "POST", mode: "cors",
         headers: { "Content-Type": "application/json" },
         body: JSON.stringify({ target: "capture-hud", event: "e2e://ping", payload: 41 }) });
       return true;`,
    );
    await waitFor(async () => (await received()).length > 0, "the hidden panel's answer");
    expect((await received())[0]).toMatchObject({ echo: 41 });
    expect(panelWindow("Quarn", 336)).toBeUndefined();

    // Its timers run at full speed while hidden.
    await new Promise((r) => setTimeout(r, 2000));
    await app.driver.switchTo().window(hud);
    const ticks = (await app.driver.executeScript("return window.__ticks")) as number;
    await app.driver.switchTo().window(mainHandle);
    expect(ticks).toBeGreaterThan(12);
  });

  test("each panel shows on the screen under the pointer at its place, and hides", async () => {
    const cases = [
      { show: "show_capture_hud", hide: "hide_capture_hud", title: "Quarn", width: 336, at: { x: 1168, y: 78 } },
      {
        show: "show_quick_capture",
        body: { width: 460, height: 300 },
        hide: "hide_quick_capture",
        title: "New capture",
        width: 460,
        at: { x: 730, y: 194 },
      },
      { show: "show_voice_recorder", hide: "hide_voice_recorder", title: "Voice note", width: 240, at: { x: 840, y: 78 } },
      { show: "show_timer_notch", hide: "hide_timer_notch", title: "Quarn", width: 384, at: { x: 768, y: 0 } },
    ];
    x("xdotool", "mousemove", "1500", "900");
    for (const c of cases) {
      expect(await command(c.show, c.body ?? {}), c.show).toEqual({ status: 200, value: null });
      await waitFor(async () => panelWindow(c.title, c.width) !== undefined, `${c.show} on screen`);
      const w = panelWindow(c.title, c.width)!;
      expect({ show: c.show, x: w.x, y: w.y }).toEqual({ show: c.show, x: c.at.x, y: c.at.y });
      expect(await command(c.hide), c.hide).toEqual({ status: 200, value: null });
      await waitFor(async () => panelWindow(c.title, c.width) === undefined, `${c.hide} off screen`);
    }
  });

  test("quick capture keeps its top and centre when shown at another size", async () => {
    expect((await command("show_quick_capture", { width: 600, height: 480 })).status).toBe(200);
    await waitFor(async () => panelWindow("New capture", 600) !== undefined, "the wider panel");
    const w = panelWindow("New capture", 600)!;
    expect({ x: w.x, y: w.y, height: w.height }).toEqual({ x: 660, y: 194, height: 480 });
    await waitFor(async () => activeWindow() === w.id, "quick capture to take the keyboard");
    await command("hide_quick_capture");
  });

  test("quick capture dragged by its header keeps the dropped top and centre at the next showing", async () => {
    const page = (await handleOf("quick-capture.html"))!;
    const openOn = async (kind: string) => {
      await command("shell:event.emit_to", { target: "main", event: "tray://action", payload: kind });
      await app.driver.switchTo().window(page);
      await waitFor(
        async () => (await app.driver.executeScript(`return document.querySelector("[data-capture-kind]")?.dataset.captureKind ?? null`)) === kind,
        `the ${kind} form`,
      );
      await app.driver.switchTo().window(mainHandle);
    };
    await libraryReady(app);
    await openOn("link");
    await waitFor(async () => panelWindow("New capture", 460) !== undefined, "quick capture");
    const start = panelWindow("New capture", 460)!;
    expect({ x: start.x, y: start.y }).toEqual({ x: 730, y: 194 });
    const pause = () => new Promise((r) => setTimeout(r, 150));
    // The header's title, away from its buttons.
    x("xdotool", "mousemove", String(start.x + 200), String(start.y + 30));
    await pause();
    x("xdotool", "mousedown", "1");
    await pause();
    for (let i = 1; i <= 4; i++) {
      x("xdotool", "mousemove", String(start.x + 200 - 75 * i), String(start.y + 30 + 50 * i));
      await pause();
    }
    x("xdotool", "mouseup", "1");
    await waitFor(async () => panelWindow("New capture", 460)?.y === start.y + 200, "the drag to move quick capture");
    await app.driver.switchTo().window(page);
    await app.driver.executeScript(`document.querySelector('[data-capture-kind] button[aria-label="Close"]').click()`);
    await app.driver.switchTo().window(mainHandle);
    await waitFor(async () => panelWindow("New capture", 460) === undefined, "the panel closed");
    await openOn("code");
    await waitFor(async () => panelWindow("New capture", 600) !== undefined, "the wider panel");
    const after = panelWindow("New capture", 600)!;
    expect({ x: after.x, y: after.y }).toEqual({ x: start.x - 300 - 70, y: start.y + 200 });
    await app.driver.switchTo().window(page);
    await app.driver.executeScript(`document.querySelector('[data-capture-kind] button[aria-label="Close"]').click()`);
    await app.driver.switchTo().window(mainHandle);
  });

  test("the notch never takes the keyboard; the heads-up display takes it only when asked", async () => {
    const before = activeWindow();
    expect((await command("show_timer_notch")).status).toBe(200);
    await waitFor(async () => panelWindow("Quarn", 384) !== undefined, "the notch");
    const notch = panelWindow("Quarn", 384)!;
    x("xdotool", "mousemove", String(notch.x + 192), String(notch.y + 40), "click", "1");
    await new Promise((r) => setTimeout(r, 500));
    expect(activeWindow()).not.toBe(notch.id);
    await command("hide_timer_notch");

    const active = activeWindow();
    expect((await command("show_capture_hud")).status).toBe(200);
    await waitFor(async () => panelWindow("Quarn", 336) !== undefined, "the heads-up display");
    const hud = panelWindow("Quarn", 336)!;
    await new Promise((r) => setTimeout(r, 500));
    expect(activeWindow()).toBe(active);
    expect((await command("focus_capture_hud")).status).toBe(200);
    await waitFor(async () => activeWindow() === hud.id, "the heads-up display to take the keyboard");
    await command("hide_capture_hud");
    expect(before).not.toBe("");
  });

  test("a dragged heads-up display stays where the user dropped it", async () => {
    x("xdotool", "mousemove", "1500", "900");
    expect((await command("show_capture_hud")).status).toBe(200);
    await waitFor(async () => panelWindow("Quarn", 336) !== undefined, "the heads-up display");
    const start = panelWindow("Quarn", 336)!;
    expect({ x: start.x, y: start.y }).toEqual({ x: 1168, y: 78 });
    // The page asks for the drag when pressed, as the card does.
    const hud = (await handleOf("capture-hud.html"))!;
    await app.driver.switchTo().window(hud);
    await app.driver.executeScript(`document.addEventListener("mousedown", () => fetch("ipc://localhost/drag_capture_hud",
      { method: "POST", mode: "cors", headers: { "Content-Type": "application/json" }, body: "{}" }));`);
    await app.driver.switchTo().window(mainHandle);
    const pause = () => new Promise((r) => setTimeout(r, 150));
    x("xdotool", "mousemove", String(start.x + 100), String(start.y + 40));
    await pause();
    x("xdotool", "mousedown", "1");
    await pause();
    for (let i = 1; i <= 5; i++) {
      x("xdotool", "mousemove", String(start.x + 100 - 60 * i), String(start.y + 40 + 50 * i));
      await pause();
    }
    x("xdotool", "mouseup", "1");
    await waitFor(async () => panelWindow("Quarn", 336)?.y === start.y + 250, "the drag to move the display");
    expect(panelWindow("Quarn", 336)!.x).toBe(start.x - 300);

    // Shown again and grown from elsewhere: it keeps the dropped place.
    await command("hide_capture_hud");
    x("xdotool", "mousemove", "100", "100");
    expect((await command("show_capture_hud")).status).toBe(200);
    expect((await command("resize_capture_hud", { height: 180 })).status).toBe(200);
    await waitFor(async () => panelWindow("Quarn", 336)?.height === 180, "the taller display");
    const after = panelWindow("Quarn", 336)!;
    expect({ x: after.x, y: after.y }).toEqual({ x: start.x - 300, y: start.y + 250 });
    await command("hide_capture_hud");
  });

  test("the tray is made without an indicator host and takes its title and sync line", async () => {
    expect(await command("update_tray", { title: "Pasta is ready", syncLabel: "Syncing…" })).toEqual({
      status: 200,
      value: null,
    });
    expect(await command("update_tray", { title: null, syncLabel: "Up to date" })).toEqual({ status: 200, value: null });
  });
});

describe("the settings window", () => {
  test("made ahead and hidden, it is the window shown when opened, and closing ends it", async () => {
    const page = await handleOf("settings.html");
    expect(page).toBeDefined();
    expect(visibleWindows("Settings")).toEqual([]);
    expect(await command("open_settings_window", { section: null })).toEqual({ status: 200, value: null });
    await waitFor(async () => visibleWindows("Settings").length === 1, "the settings window");
    expect(await handleOf("settings.html")).toBe(page);
    await app.driver.switchTo().window(page!);
    // Closed after the script has answered: a window gone mid-answer leaves none to parse.
    await app.driver.executeScript("setTimeout(() => window.close(), 0)");
    await app.driver.switchTo().window(mainHandle);
    await waitFor(async () => visibleWindows("Settings").length === 0, "the settings window closed");
    await waitFor(async () => (await handleOf("settings.html")) === undefined, "the settings page gone");
  });

  test("opens once at a section and is pointed at a new section when open", async () => {
    expect(await command("open_settings_window", { section: "ai" })).toEqual({ status: 200, value: null });
    await waitFor(async () => visibleWindows("Settings").length === 1, "the settings window");
    const settings = visibleWindows("Settings")[0];
    expect({ width: settings.width, height: settings.height }).toEqual({ width: 860, height: 620 });
    // Centred on the screen's work area.
    expect(Math.abs(settings.x + 430 - 960)).toBeLessThanOrEqual(2);

    const page = await handleOf("settings.html");
    expect(page).toBeDefined();
    await app.driver.switchTo().window(page!);
    expect(await app.driver.getCurrentUrl()).toBe("quarn-app://localhost/settings.html?section=ai");
    await listenHere("settings://section");
    await app.driver.switchTo().window(mainHandle);

    expect(await command("open_settings_window", { section: "sync" })).toEqual({ status: 200, value: null });
    expect(await command("open_settings_window", { section: "Sync" })).toEqual({ status: 200, value: null });
    await app.driver.switchTo().window(page!);
    await waitFor(async () => (await received()).length > 0, "the section event");
    await new Promise((r) => setTimeout(r, 300));
    expect(await received()).toEqual(["sync"]);
    await app.driver.switchTo().window(mainHandle);
    expect(visibleWindows("Settings").length).toBe(1);
    const pages = [];
    for (const h of await app.driver.getAllWindowHandles()) {
      await app.driver.switchTo().window(h);
      if ((await app.driver.getCurrentUrl()).includes("settings.html")) pages.push(h);
    }
    await app.driver.switchTo().window(mainHandle);
    expect(pages.length).toBe(1);
  });
});
