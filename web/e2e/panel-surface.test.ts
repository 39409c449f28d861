// The floating panels' surface on screens with and without a compositing manager: without
// one, transparent pixels show as black, so each panel paints its own opaque surface; with
// one (xcompmgr, started and stopped while the application runs) the panels stay transparent
// around their cards. Nothing blurs what lies behind a window here, so the capture form's own
// surface is opaque in both themes either way.
import { type ChildProcess, execFileSync, spawn } from "node:child_process";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { ipcFromPage, pageLoaded, type RunningApp, startApp, waitFor } from "./app";
import { libraryReady, openQuickCapture } from "./library-pages";
import { artifacts } from "./screens";
import { visibleWindows, xTool } from "./x-windows";
let app: RunningApp;
let mainHandle: string;
let compositor: ChildProcess | undefined;

const panels = [
  { page: "capture-hud.html", show: "show_capture_hud", hide: "hide_capture_hud", title: "Quarn", width: 336 },
  {
    page: "quick-capture.html",
    show: "show_quick_capture",
    body: { width: 460, height: 300 },
    hide: "hide_quick_capture",
    title: "New capture",
    width: 460,
  },
  // The pill covers the recorder's window but for its rounded corners: the surface shows there.
  { page: "voice-recorder.html", show: "show_voice_recorder", hide: "hide_voice_recorder", title: "Voice note", width: 240, corner: true },
  { page: "timer-notch.html", show: "show_timer_notch", hide: "hide_timer_notch", title: "Quarn", width: 384 },
];
type Panel = (typeof panels)[number];

const x = (tool: string, ...args: string[]) => xTool(app.env, tool, ...args);

// The centre of the visible panel window (or a point in its corner), on the screen.
function panelCentre(panel: Panel): { x: number; y: number } | undefined {
  const shown = visibleWindows(app.env, panel.title).find((w) => w.width === panel.width);
  if (!shown) return undefined;
  if ("corner" in panel) return { x: shown.x + 2, y: shown.y + 2 };
  return { x: shown.x + Math.floor(shown.width / 2), y: shown.y + Math.floor(shown.height / 2) };
}

// The screen's pixel as "rgb(r, g, b)".
function pixel(at: { x: number; y: number }): string {
  const text = x("import", "-window", "root", "-crop", `1x1+${at.x}+${at.y}`, "+repage", "-depth", "8", "txt:-");
  const [, r, g, b] = /0,0: \((\d+),(\d+),(\d+)/.exec(text) ?? [];
  return `rgb(${r}, ${g}, ${b})`;
}

const command = async (name: string, body: unknown = {}) => (await ipcFromPage(app, name, body)).status;

// Runs a script in the panel's page.
async function inPanel<T>(panel: Panel, script: string): Promise<T> {
  for (const handle of await app.driver.getAllWindowHandles()) {
    await app.driver.switchTo().window(handle);
    if ((await app.driver.getCurrentUrl()).endsWith(panel.page)) {
      const value = (await app.driver.executeScript(script)) as T;
      await app.driver.switchTo().window(mainHandle);
      return value;
    }
  }
  await app.driver.switchTo().window(mainHandle);
  throw new Error(`no page ${panel.page}`);
}

const composited = (panel: Panel) => inPanel<string | undefined>(panel, "return document.documentElement.dataset.quarnComposited");
const surface = (panel: Panel) => inPanel<string>(panel, "return getComputedStyle(document.documentElement).backgroundColor");

async function show(panel: Panel): Promise<{ x: number; y: number }> {
  expect(await command(panel.show, panel.body ?? {})).toBe(200);
  await waitFor(async () => panelCentre(panel) !== undefined, `${panel.show} on screen`);
  return panelCentre(panel)!;
}

async function hide(panel: Panel): Promise<void> {
  expect(await command(panel.hide)).toBe(200);
  await waitFor(async () => panelCentre(panel) === undefined, `${panel.hide} off screen`);
}

// The screen's pixel under the panel's centre, with the panel hidden (beneath) and shown
// (once `settled` holds for it); the screen with the panel is kept under artifacts/.
async function panelPixels(panel: Panel, settled: (shown: string, beneath: string) => boolean) {
  x("xdotool", "mousemove", "1500", "900");
  const centre = await show(panel);
  await hide(panel);
  await new Promise((r) => setTimeout(r, 300));
  const beneath = pixel(centre);
  await show(panel);
  let shown = "";
  try {
    await waitFor(async () => settled((shown = pixel(centre)), beneath), `the ${panel.page} panel's pixels`);
  } finally {
    mkdirSync(artifacts, { recursive: true });
    const name = `panel-${panel.page.replace(".html", "")}-${compositor ? "composited" : "plain"}.png`;
    execFileSync("import", ["-window", "root", join(artifacts, name)]);
    await hide(panel);
  }
  return { shown, beneath };
}

// The note form in the theme, with the colour its page gives its surface and a point of the
// screen on that surface where nothing is drawn (right of the title); a screenshot is kept.
async function noteFormSurface(theme: "light" | "dark"): Promise<void> {
  await app.driver.switchTo().window(mainHandle);
  await app.driver.executeScript("localStorage.setItem('quarn.appearance', arguments[0])", JSON.stringify(theme));
  await openQuickCapture(app, "note");
  const spot = (await app.driver.executeScript(
    `const form = document.querySelector("[data-capture-kind]"); const r = form.getBoundingClientRect();
     return { x: Math.round(r.left + r.width * 0.62), y: Math.round(r.top + 32), colour: getComputedStyle(form).backgroundColor };`,
  )) as { x: number; y: number; colour: string };
  await app.driver.switchTo().window(mainHandle);
  try {
    expect(spot.colour).toMatch(/^rgb\(/);
    const window = visibleWindows(app.env, "New capture")[0];
    const at = { x: window.x + spot.x, y: window.y + spot.y };
    await waitFor(async () => pixel(at) === spot.colour, `the note form's own colour on the screen in the ${theme} theme`, 30000);
  } finally {
    mkdirSync(artifacts, { recursive: true });
    execFileSync("import", ["-window", "root", join(artifacts, `panel-note-form-${theme}-${compositor ? "composited" : "plain"}.png`)]);
    expect(await command("hide_quick_capture")).toBe(200);
    await waitFor(async () => visibleWindows(app.env, "New capture").length === 0, "the note form put away");
  }
}

beforeAll(async () => {
  app = await startApp();
  await pageLoaded(app);
  await libraryReady(app);
  mainHandle = await app.driver.getWindowHandle();
});

afterAll(async () => {
  compositor?.kill();
  await app?.stop();
});

describe("on a screen without a compositing manager", () => {
  test.each(panels)("$page paints its own opaque surface", async (panel) => {
    expect(await composited(panel)).toBe("false");
    const own = await surface(panel);
    expect(own).toMatch(/^rgb\(/); // opaque: no alpha
    const { shown } = await panelPixels(panel, (shown) => shown === own);
    expect(shown).toBe(own);
    expect(shown).not.toBe("rgb(0, 0, 0)");
  });
});

describe("with a compositing manager", () => {
  beforeAll(async () => {
    compositor = spawn("xcompmgr", [], { env: app.env, stdio: "ignore" });
    for (const panel of panels) await waitFor(async () => (await composited(panel)) === "true", `${panel.page} told of the compositor`);
  });

  test.each(panels)("$page stays transparent", async (panel) => {
    expect(await surface(panel)).toBe("rgba(0, 0, 0, 0)");
    const { shown, beneath } = await panelPixels(panel, (shown, beneath) => shown === beneath);
    expect(shown).toBe(beneath);
  });

  test.each(["light", "dark"] as const)("the note form's surface is opaque in the %s theme", (theme) => noteFormSurface(theme));

  test("the pages are told when the compositing manager stops", async () => {
    compositor?.kill();
    compositor = undefined;
    for (const panel of panels) await waitFor(async () => (await composited(panel)) === "false", `${panel.page} told it stopped`);
    expect(await surface(panels[0])).toMatch(/^rgb\(/);
  });
});

describe("once the compositing manager has stopped", () => {
  test.each(["light", "dark"] as const)("the note form's surface is opaque in the %s theme", (theme) => noteFormSurface(theme));
});
