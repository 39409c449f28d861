// The interface kit in the real engine: a style gallery built on its own and injected into the
// running main window. Computed styles of the kit and the component classes, the countdown
// pauses, reduced motion (the desktop's animation setting off), and one interface sound decoded
// and started while the window is hidden. Screenshots in both themes go to artifacts/.
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { Key } from "selenium-webdriver";
import { build } from "vite";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { inPage, pageLoaded, type RunningApp, startApp, waitFor } from "./app";
import galleryConfig, { galleryFolder } from "./gallery/vite.config";
import { screenshot } from "./screens";

let script = "";
let styles = "";

async function injectGallery(app: RunningApp): Promise<void> {
  await pageLoaded(app);
  await app.driver.executeScript(
    `const style = document.createElement("style"); style.textContent = arguments[0]; document.head.append(style);`,
    styles,
  );
  await app.driver.executeScript(script);
  await waitFor(async () => Boolean(await app.driver.executeScript(`return document.getElementById("kit-gallery")`)), "the gallery");
}

type Styles = Record<string, string>;

function computed(app: RunningApp, selector: string, properties: string[], pseudo?: string): Promise<Styles> {
  return app.driver.executeScript(
    `const el = document.querySelector(arguments[0]);
     if (!el) return { missing: arguments[0] };
     const s = getComputedStyle(el, arguments[2] || null);
     return Object.fromEntries(arguments[1].map((p) => [p, s.getPropertyValue(p)]));`,
    selector,
    properties,
    pseudo ?? null,
  );
}

function tokenColour(app: RunningApp, token: string): Promise<string> {
  return app.driver.executeScript(
    `const probe = document.createElement("div"); probe.style.color = "var(--color-" + arguments[0] + ")";
     document.body.append(probe); const c = getComputedStyle(probe).color; probe.remove(); return c;`,
    token,
  );
}

beforeAll(async () => {
  // A production build: the test runner's own mode would give the development JSX runtime.
  const mode = process.env.NODE_ENV;
  process.env.NODE_ENV = "production";
  try {
    await build({ ...galleryConfig, configFile: false, mode: "production", logLevel: "warn" });
  } finally {
    process.env.NODE_ENV = mode;
  }
  script = readFileSync(join(galleryFolder, "gallery.js"), "utf8");
  styles = readFileSync(join(galleryFolder, "gallery.css"), "utf8");
}, 180000);

describe("with the system's motion", () => {
  let app: RunningApp;
  beforeAll(async () => {
    app = await startApp();
    await injectGallery(app);
  });
  afterAll(async () => {
    await app?.stop();
  });

  test("the gallery in the dark and light themes", async () => {
    await app.driver.executeScript(`document.documentElement.dataset.theme = "dark"; document.documentElement.dataset.palette = "graphite";`);
    await new Promise((r) => setTimeout(r, 300));
    await screenshot(app, "kit-gallery-dark.png");
    await app.driver.executeScript(`document.documentElement.dataset.theme = "light"; document.documentElement.dataset.palette = "paper";`);
    await new Promise((r) => setTimeout(r, 1000));
    await screenshot(app, "kit-gallery-light.png");
    expect(await computed(app, "#kit-gallery", ["background-color"])).toEqual({
      "background-color": await tokenColour(app, "canvas"),
    });
  });

  test("highlighted code takes its light colour only in the light theme", async () => {
    const colour = async () => (await computed(app, '[data-testid="code-token"]', ["color"])).color;
    await app.driver.executeScript(`document.documentElement.dataset.theme = "dark"`);
    expect(await colour()).toBe("rgb(170, 204, 255)");
    await app.driver.executeScript(`document.documentElement.dataset.theme = "light"`);
    expect(await colour()).toBe("rgb(34, 68, 136)");
  });

  test("buttons, icon buttons, menu rows and the tooltip bubble have their sizes", async () => {
    expect(await computed(app, '[data-testid="app-button"]', ["height", "border-top-left-radius", "font-size", "padding-left"])).toEqual({
      height: "40px", "border-top-left-radius": "13px", "font-size": "13px", "padding-left": "16px",
    });
    expect(await computed(app, '[data-testid="small-button"]', ["height", "border-top-left-radius", "padding-left", "font-weight"])).toEqual({
      height: "28px", "border-top-left-radius": "7px", "padding-left": "12px", "font-weight": "500",
    });
    expect(await computed(app, '[data-testid="icon-button"]', ["width", "height"])).toEqual({ width: "36px", height: "36px" });
    expect(await computed(app, '[data-testid="menu-row"]', ["height", "border-top-left-radius", "font-size"])).toEqual({
      height: "26px", "border-top-left-radius": "7px", "font-size": "13px",
    });
    expect(await computed(app, '[data-testid="menu-panel"]', ["padding-top", "border-top-left-radius"])).toEqual({
      "padding-top": "5px", "border-top-left-radius": "12px",
    });
    expect(await computed(app, '[data-testid="tooltip-bubble"]', ["border-top-left-radius", "font-size", "padding-left", "padding-top"])).toEqual({
      "border-top-left-radius": "9px", "font-size": "12px", "padding-left": "10px", "padding-top": "6px",
    });
  });

  test("the confirm sheet is a 300 px glass card over a blurred overlay; a dialog has its frame", async () => {
    await app.driver.findElement({ css: '[data-testid="open-sheet"]' }).click();
    await waitFor(async () => Boolean(await app.driver.executeScript(`return document.querySelector('[role="alertdialog"]')`)), "the sheet");
    await new Promise((r) => setTimeout(r, 400));
    await screenshot(app, "kit-gallery-confirm-sheet.png");
    expect(await computed(app, '[role="alertdialog"]', ["width", "border-top-left-radius", "padding-top", "text-align"])).toEqual({
      width: "300px", "border-top-left-radius": "26px", "padding-top": "20px", "text-align": "center",
    });
    expect(await computed(app, "[data-confirm-icon]", ["width", "border-top-left-radius"])).toEqual({ width: "44px", "border-top-left-radius": "14px" });
    // Layers in portals sit outside the window's frame and carry the interface family themselves.
    expect((await computed(app, '[role="alertdialog"]', ["font-family"]))["font-family"]).toContain("Instrument Sans");
    const buttons = await app.driver.executeScript<string[]>(
      `return [...document.querySelectorAll('[role="alertdialog"] button')].map((b) => b.textContent)`,
    );
    expect(buttons).toEqual(["Cancel", "Delete"]);
    await app.driver.actions().sendKeys("\uE00C").perform();
    await waitFor(async () => !(await app.driver.executeScript(`return document.querySelector('[role="alertdialog"]')`)), "the sheet to close");

    await app.driver.findElement({ css: '[data-testid="open-dialog"]' }).click();
    await waitFor(async () => Boolean(await app.driver.executeScript(`return document.querySelector('[data-testid="dialog"]')`)), "the dialog");
    expect(await computed(app, '[data-testid="dialog"]', ["border-top-left-radius", "padding-top", "row-gap", "animation-duration"])).toEqual({
      "border-top-left-radius": "12px", "padding-top": "24px", "row-gap": "16px", "animation-duration": "0.2s",
    });
    expect(await app.driver.executeScript(`return document.querySelector('[data-testid="dialog"] .sr-only').textContent`)).toBe("Close");
    await app.driver.actions().sendKeys("\uE00C").perform();
    await waitFor(async () => !(await app.driver.executeScript(`return document.querySelector('[data-testid="dialog"]')`)), "the dialog to close");
  });

  test("a context menu opens on the glass with its rows, takes the arrow keys and closes with closeAllMenus", async () => {
    await app.driver.actions().contextClick(await app.driver.findElement({ css: '[data-testid="context-target"]' })).perform();
    await waitFor(async () => Boolean(await app.driver.executeScript(`return document.querySelector('[role="menu"]')`)), "the menu");
    const panel = await computed(app, '[role="menu"]', ["min-width", "border-top-left-radius", "backdrop-filter", "-webkit-backdrop-filter"]);
    expect(panel["min-width"]).toBe("160px");
    expect(panel["border-top-left-radius"]).toBe("12px");
    expect(panel["backdrop-filter"] || panel["-webkit-backdrop-filter"]).toBe("blur(32px) saturate(1.8)");
    await app.driver.actions().sendKeys(Key.ARROW_DOWN).perform();
    await waitFor(
      async () => (await app.driver.executeScript(`return document.querySelector('[role="menuitem"][data-highlighted]')?.textContent`)) === "Open",
      "the first row to be highlighted",
    );
    expect((await computed(app, '[role="menuitem"][data-highlighted]', ["background-color"]))["background-color"]).toBe(
      await tokenColour(app, "hud-highlight"),
    );
    await app.driver.executeScript(`window.kitGallery.closeAllMenus()`);
    await waitFor(async () => !(await app.driver.executeScript(`return document.querySelector('[role="menu"]')`)), "the menu to close");
  });

  test("the segmented control moves with the arrow keys and wraps", async () => {
    const checked = () =>
      app.driver.executeScript<string>(`return document.querySelector('[role="radiogroup"] [aria-checked="true"]').textContent`);
    expect(await checked()).toBe("Grid");
    await app.driver.executeScript(`document.querySelector('[role="radiogroup"] [aria-checked="true"]').focus()`);
    await app.driver.actions().sendKeys(Key.ARROW_LEFT).perform();
    await waitFor(async () => (await checked()) === "Table", "the last item");
    expect(await app.driver.executeScript(`return document.activeElement.textContent`)).toBe("Table");
    await app.driver.actions().sendKeys(Key.ARROW_RIGHT).perform();
    await waitFor(async () => (await checked()) === "Grid", "the first item again");
    expect(await computed(app, '[role="radiogroup"]', ["height"])).toEqual({ height: "40px" });
  });

  test("the sidebar frame is 248 px wide and 68 px collapsed", async () => {
    const width = () => app.driver.executeScript<number>(`return document.querySelector("#kit-gallery aside").getBoundingClientRect().width`);
    expect(await width()).toBe(248);
    await app.driver.findElement({ css: '[data-testid="collapse"]' }).click();
    await waitFor(async () => (await width()) === 68, "the sidebar to collapse");
    await app.driver.findElement({ css: '[data-testid="collapse"]' }).click();
    await waitFor(async () => (await width()) === 248, "the sidebar to expand");
  });

  test("keyboard focus does not open an icon button's tooltip; hovering opens it after the delay", async () => {
    await app.driver.executeScript(`document.querySelector('[data-testid="icon-button"]').focus()`);
    await new Promise((r) => setTimeout(r, 700));
    expect(await app.driver.executeScript(`return document.querySelectorAll('[role="tooltip"]').length`)).toBe(0);
    const button = await app.driver.findElement({ css: '[data-testid="icon-button"]' });
    await app.driver.actions().move({ origin: button }).perform();
    await waitFor(async () => Boolean(await app.driver.executeScript(`return document.querySelector('[role="tooltip"]')?.textContent`)), "the tooltip");
    expect(await app.driver.executeScript(`return document.querySelector('[role="tooltip"]').textContent`)).toBe("Search");
    await app.driver.actions().move({ x: 5, y: 900 }).perform();
  });

  test("glass, the summary frame and the document rules", async () => {
    const glass = await computed(app, '[data-testid="glass"]', ["backdrop-filter", "-webkit-backdrop-filter"]);
    expect(glass["backdrop-filter"] || glass["-webkit-backdrop-filter"]).toBe("blur(32px) saturate(1.8)");
    expect(await computed(app, '[data-testid="summary-frame"]', ["animation-name", "animation-duration", "animation-direction"], "::before")).toEqual({
      "animation-name": "summary-flow", "animation-duration": "12s", "animation-direction": "alternate",
    });
    expect(await computed(app, '[data-testid="doc-h2"]', ["border-bottom-width", "font-weight"])).toEqual({
      "border-bottom-width": "1px", "font-weight": "650",
    });
    expect((await computed(app, '[data-testid="doc-pre"]', ["white-space"]))["white-space"]).toBe("pre-wrap");
    const [pre] = await app.driver.executeScript<number[]>(
      `const p = document.querySelector('[data-testid="doc-pre"]'); return [p.scrollWidth - p.clientWidth];`,
    );
    expect(pre).toBeLessThanOrEqual(1);
    expect((await computed(app, '[data-testid="alert-tip"]', ["border-left-color"]))["border-left-color"]).toBe(await tokenColour(app, "tint-green"));
    expect((await computed(app, '[data-testid="alert-caution"]', ["border-left-color"]))["border-left-color"]).toBe(await tokenColour(app, "tint-red"));
    expect(await computed(app, '[data-testid="editor-capture"]', ["font-size", "line-height"])).toEqual({ "font-size": "15px", "line-height": "26.25px" });
    expect(await computed(app, '[data-testid="editor-compact"]', ["font-size"])).toEqual({ "font-size": "14.5px" });
    expect(await computed(app, '[data-testid="editor-viewer"]', ["font-size"])).toEqual({ "font-size": "19px" });
    const table = await app.driver.executeScript<number[]>(
      `const t = document.querySelector('[data-testid="editor-table"]'); return [t.getBoundingClientRect().width, t.parentElement.clientWidth];`,
    );
    expect(table[0]).toBe(table[1]);
  });

  test("countdowns run, pause on hover and on data-paused", async () => {
    expect((await computed(app, '[data-testid="toast-countdown"]', ["animation-play-state"]))["animation-play-state"]).toBe("running");
    expect((await computed(app, '[data-testid="hud-progress"]', ["animation-play-state"]))["animation-play-state"]).toBe("running");
    expect((await computed(app, '[data-testid="hud-paused"]', ["animation-play-state"]))["animation-play-state"]).toBe("paused");
    await app.driver.actions().move({ origin: await app.driver.findElement({ css: '[data-testid="toaster"]' }) }).perform();
    await waitFor(
      async () => (await computed(app, '[data-testid="toast-countdown"]', ["animation-play-state"]))["animation-play-state"] === "paused",
      "the toast countdown to pause",
    );
    await app.driver.actions().move({ origin: await app.driver.findElement({ css: '[data-testid="hud"]' }) }).perform();
    await waitFor(
      async () => (await computed(app, '[data-testid="hud-progress"]', ["animation-play-state"]))["animation-play-state"] === "paused",
      "the progress bar to pause",
    );
    expect((await computed(app, '[data-testid="toast-countdown"]', ["animation-play-state"]))["animation-play-state"]).toBe("running");
    expect((await computed(app, '[data-testid="toast-countdown"]', ["display"]))["display"]).toBe("block");
  });

});

describe("in the hidden window, before any gesture", () => {
  let app: RunningApp;
  beforeAll(async () => {
    app = await startApp();
    await injectGallery(app);
  });
  afterAll(async () => {
    await app?.stop();
  });

  test("a sound is decoded and started while the window is hidden", async () => {
    await app.driver.executeScript("window.close()");
    await waitFor(async () => (await app.driver.executeScript("return document.visibilityState")) === "hidden", "the window to hide");
    await app.driver.executeScript(`window.kitGallerySound.play("itemSaved")`);
    const result = await inPage<{ state: string; starts: { duration: number }[]; ended: number }>(
      app.driver,
      `const sound = window.kitGallerySound;
       const deadline = Date.now() + 8000;
       while (Date.now() < deadline && sound.probe.ended < 1) await new Promise((r) => setTimeout(r, 50));
       return { state: sound.state(), starts: sound.probe.starts, ended: sound.probe.ended };`,
    );
    expect(result.state).toBe("running");
    expect(result.starts).toHaveLength(1);
    expect(result.starts[0].duration).toBeCloseTo(0.26, 2);
    expect(result.ended).toBe(1);
  });
});

describe("with reduced motion", () => {
  let app: RunningApp;
  beforeAll(async () => {
    app = await startApp((home) => {
      mkdirSync(join(home, ".config/gtk-3.0"), { recursive: true });
      writeFileSync(join(home, ".config/gtk-3.0/settings.ini"), "[Settings]\ngtk-enable-animations=0\n");
    });
    await injectGallery(app);
  });
  afterAll(async () => {
    await app?.stop();
  });

  test("the system's setting reaches the page", async () => {
    expect(await app.driver.executeScript(`return matchMedia("(prefers-reduced-motion: reduce)").matches`)).toBe(true);
  });

  test("the summary frame is still, toast countdowns hidden, the progress bar fills in one step at its end", async () => {
    expect((await computed(app, '[data-testid="summary-frame"]', ["animation-name"], "::before"))["animation-name"]).toBe("none");
    expect((await computed(app, '[data-testid="toast-countdown"]', ["display"]))["display"]).toBe("none");
    const hud = await computed(app, '[data-testid="hud-progress"]', ["animation-name", "animation-timing-function"]);
    expect(hud["animation-name"]).toBe("capture-hud-progress");
    expect(["steps(1)", "step-end", "steps(1, end)"]).toContain(hud["animation-timing-function"]);
    expect((await computed(app, '[data-testid="spinner"] .animate-activity-bar-fade', ["animation-name"]))["animation-name"]).toBe("none");
  });

  test("the sidebar changes width at once and no sound plays", async () => {
    expect((await computed(app, "#kit-gallery aside", ["transition-property"]))["transition-property"]).toBe("none");
    await app.driver.executeScript(`window.kitGallerySound.play("copied")`);
    await new Promise((r) => setTimeout(r, 500));
    const sound = await app.driver.executeScript<{ starts: unknown[] }>(`return { starts: window.kitGallerySound.probe.starts }`);
    expect(sound.starts).toEqual([]);
  });
});
