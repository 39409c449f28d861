// A start as a user makes it (no automation, a session bus of its own, a fresh HOME):
// nothing on standard error, and with GLib criticals made fatal the process keeps running.
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, expect, test } from "vitest";
import { homeEnvironment, quarnExecutable, waitFor } from "./app";
import { visibleWindows, xTool } from "./x-windows";

const homes: string[] = [];

afterAll(() => {
  for (const home of homes) rmSync(home, { recursive: true, force: true, maxRetries: 5 });
});

const tool = (name: string, ...args: string[]) => xTool(process.env, name, ...args);
const mainWindowShown = () => visibleWindows(process.env, "Quarn").some((w) => w.width >= 1000);

function alive(pid: number): boolean {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

// Our windows on the screen: size and absolute position.
function ourWindows(): { width: number; height: number; x: number; y: number }[] {
  return tool("xwininfo", "-root", "-tree")
    .split("\n")
    .map((line) => /\("quarn" "Quarn"\)\s+(\d+)x(\d+)\S*\s+\+(-?\d+)\+(-?\d+)\s*$/.exec(line))
    .filter((m) => m !== null)
    .map((m) => ({ width: Number(m[1]), height: Number(m[2]), x: Number(m[3]), y: Number(m[4]) }));
}

// The tray icon: a small window of ours inside the XEmbed tray at the screen's top edge.
function trayIcon() {
  return ourWindows().find((w) => w.width <= 64 && w.height <= 64 && w.y >= 0 && w.y < 30 && w.x > 1000);
}

test.each([
  { session: "a plain window manager", tray: false },
  // With a tray but no indicator host the indicator shows as a status icon in the tray.
  { session: "a window manager with an XEmbed tray", tray: true },
])("a clean start under $session prints nothing on standard error", async ({ tray }) => {
  const home = mkdtempSync(join(tmpdir(), "quarn-start-"));
  homes.push(home);
  const env: NodeJS.ProcessEnv = { ...homeEnvironment(home), G_DEBUG: "fatal-criticals" };
  // A user's session chooses its own display backend.
  delete env.GDK_BACKEND;
  // Earlier runs on this display may have left the address of an accessibility bus whose
  // folder is gone; a user's session has none.
  tool("xprop", "-root", "-remove", "AT_SPI_BUS");
  const trayer = tray
    ? spawn("trayer", ["--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "200", "--heighttype", "pixel", "--height", "24"], {
        stdio: "ignore",
      })
    : undefined;
  const stderrFile = join(home, "stderr.txt");
  const pidFile = join(home, "pid");
  const session = spawn("dbus-run-session", ["--", "sh", "-c", 'echo $$ > "$1"; exec "$0" 2> "$2"', quarnExecutable, pidFile, stderrFile], {
    env,
    stdio: "ignore",
  });
  try {
    await waitFor(async () => mainWindowShown(), "the main window", 30000);
    const pid = Number(readFileSync(pidFile, "utf8"));
    if (tray) {
      await waitFor(async () => trayIcon() !== undefined, "the icon in the tray", 20000);
      // A click on it opens the tray menu.
      const icon = trayIcon()!;
      const before = ourWindows().length;
      tool("xdotool", "mousemove", String(icon.x + 8), String(icon.y + 8), "click", "1");
      await waitFor(async () => ourWindows().some((w) => w.width > 100 && w.y < 80 && w.x > 1000), "the tray menu");
      expect(ourWindows().length).toBeGreaterThan(before);
      tool("xdotool", "key", "Escape");
    }
    // The panels' pages load hidden and the tray is made after the main window appears.
    await new Promise((r) => setTimeout(r, 4000));
    expect(alive(pid)).toBe(true);
    expect(readFileSync(stderrFile, "utf8")).toBe("");
    process.kill(pid, "SIGTERM");
    await waitFor(async () => !alive(pid), "the process to end");
  } finally {
    session.kill();
    trayer?.kill();
  }
});
