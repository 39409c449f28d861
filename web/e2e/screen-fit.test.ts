// The library window on the screens people have: on 1366 by 768 it fits the work area with
// its frame, its minimum no larger than that; on 1920 by 1080 it keeps its own sizes; and
// maximised it fills the work area on both.
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { ipcFromPage, pageLoaded, type RunningApp, startApp, waitFor } from "./app";
import { pageAtRest, screenshot } from "./screens";
import { type Screen, sizeHints, startScreen, visibleWindows, workArea, xTool } from "./x-windows";

interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

// The main window's frame on the screen: its client area and the window manager's frame extents.
function frameOf(env: NodeJS.ProcessEnv): (Rect & { id: string; inner: { width: number; height: number } }) | undefined {
  const [window] = visibleWindows(env, "Quarn");
  if (!window) return undefined;
  const m = /= (\d+), (\d+), (\d+), (\d+)/.exec(xTool(env, "xprop", "-id", window.id, "_NET_FRAME_EXTENTS"));
  const [left, right, top, bottom] = m ? m.slice(1).map(Number) : [0, 0, 0, 0];
  return {
    id: window.id,
    x: window.x - left,
    y: window.y - top,
    width: window.width + left + right,
    height: window.height + top + bottom,
    inner: { width: window.width, height: window.height },
  };
}

const inside = (frame: Rect, area: Rect) =>
  frame.x >= area.x && frame.y >= area.y && frame.x + frame.width <= area.x + area.width && frame.y + frame.height <= area.y + area.height;
const fills = (frame: Rect, area: Rect) =>
  frame.x === area.x && frame.y === area.y && frame.width === area.width && frame.height === area.height;

function maximise(env: NodeJS.ProcessEnv, id: string, on: boolean) {
  xTool(env, "wmctrl", "-i", "-r", id, "-b", `${on ? "add" : "remove"},maximized_vert,maximized_horz`);
}

async function libraryOpen(app: RunningApp) {
  await pageLoaded(app);
  await waitFor(
    async () => (await app.driver.executeScript('return document.querySelector("[data-library-condition]")?.getAttribute("data-library-condition")')) === "ready",
    "the library to open",
    30000,
  );
}

describe("on a 1366 by 768 screen", () => {
  let screen: Screen;
  let app: RunningApp;

  beforeAll(async () => {
    screen = await startScreen(1366, 768);
    app = await startApp(undefined, { env: { DISPLAY: screen.display } });
    await libraryOpen(app);
  });

  afterAll(async () => {
    await app?.stop();
    await screen?.stop();
  });

  test("the window and its minimum fit the work area with the frame, and maximised it fills it", async () => {
    const area = workArea(screen.env);
    let frame = frameOf(screen.env);
    await waitFor(async () => {
      frame = frameOf(screen.env);
      return !!frame && inside(frame, area);
    }, "the window inside the work area", 20000).catch(() => undefined);
    expect(frame).toBeDefined();
    expect(inside(frame!, area), `${JSON.stringify(frame)} in ${JSON.stringify(area)}`).toBe(true);
    const hints = sizeHints(screen.env, frame!.id);
    const chrome = { width: frame!.width - frame!.inner.width, height: frame!.height - frame!.inner.height };
    expect(hints.min![0]).toBeLessThanOrEqual(area.width - chrome.width);
    expect(hints.min![1]).toBeLessThanOrEqual(area.height - chrome.height);
    // The page lays out in the size the window has.
    const page = await app.driver.executeScript<{ width: number; height: number }>("return { width: innerWidth, height: innerHeight }");
    expect(page).toEqual(frame!.inner);
    await pageAtRest(app);
    await screenshot(app, "library-1366x768.png");

    maximise(screen.env, frame!.id, true);
    await waitFor(async () => {
      frame = frameOf(screen.env);
      return !!frame && fills(frame, area);
    }, "the maximised window to fill the work area", 20000).catch(() => undefined);
    expect(frame).toMatchObject(area);
    expect((await ipcFromPage<boolean>(app, "shell:window.is_maximized")).value).toBe(true);
  });
});

describe("on a 1920 by 1080 screen", () => {
  let app: RunningApp;
  const env = { ...process.env };

  beforeAll(async () => {
    app = await startApp();
    await libraryOpen(app);
  });

  afterAll(async () => {
    await app?.stop();
  });

  test("the window keeps its sizes; maximised it fills the work area, and back it keeps its maximum again", async () => {
    const area = workArea(env);
    let frame = frameOf(env);
    await waitFor(async () => {
      frame = frameOf(env);
      return frame?.inner.width === 1500 && frame?.inner.height === 950;
    }, "the window's own size", 20000).catch(() => undefined);
    expect(frame?.inner).toEqual({ width: 1500, height: 950 });
    expect(sizeHints(env, frame!.id)).toEqual({ min: [1300, 890], max: [1500, 1100] });

    maximise(env, frame!.id, true);
    await waitFor(async () => {
      frame = frameOf(env);
      return !!frame && fills(frame, area);
    }, "the maximised window to fill the work area", 20000).catch(() => undefined);
    expect(frame).toMatchObject(area);

    maximise(env, frame!.id, false);
    await waitFor(async () => (await ipcFromPage<boolean>(app, "shell:window.is_maximized")).value === false, "the window back");
    await waitFor(async () => sizeHints(env, frame!.id).max?.[0] === 1500, "the maximum back", 10000).catch(() => undefined);
    expect(sizeHints(env, frame!.id)).toEqual({ min: [1300, 890], max: [1500, 1100] });
    await waitFor(async () => (frameOf(env)?.inner.width ?? 0) <= 1500, "the window within its maximum", 10000).catch(() => undefined);
    expect(frameOf(env)!.inner.width).toBeLessThanOrEqual(1500);
  });
});
