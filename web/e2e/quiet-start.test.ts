// A start as a user makes it (no automation, a session bus of its own, a fresh HOME):
// nothing on standard error, and with GLib criticals made fatal the process keeps running.
import { execFileSync, spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, expect, test } from "vitest";
import { quarnExecutable, waitFor } from "./app";

const home = mkdtempSync(join(tmpdir(), "quarn-start-"));

afterAll(() => {
  rmSync(home, { recursive: true, force: true });
});

function tool(name: string, ...args: string[]): string {
  try {
    return execFileSync(name, args, { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] }).trim();
  } catch {
    return "";
  }
}

function mainWindowShown(): boolean {
  return tool("xdotool", "search", "--onlyvisible", "--name", "^Quarn$")
    .split("\n")
    .filter(Boolean)
    .some((id) => Number(/Width:\s+(\d+)/.exec(tool("xwininfo", "-id", id))?.[1] ?? 0) >= 1000);
}

function alive(pid: number): boolean {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

test("a clean start prints nothing on standard error", async () => {
  const runtime = join(home, "run");
  mkdirSync(runtime, { mode: 0o700 });
  const env: NodeJS.ProcessEnv = {
    ...process.env,
    HOME: home,
    XDG_RUNTIME_DIR: runtime,
    XDG_CONFIG_HOME: join(home, ".config"),
    XDG_DATA_HOME: join(home, ".local/share"),
    XDG_CACHE_HOME: join(home, ".cache"),
    G_DEBUG: "fatal-criticals",
  };
  delete env.GDK_BACKEND;
  // Earlier runs on this display may have left the address of an accessibility bus whose
  // folder is gone; a user's session has none.
  tool("xprop", "-root", "-remove", "AT_SPI_BUS");
  const stderrFile = join(home, "stderr.txt");
  const pidFile = join(home, "pid");
  const session = spawn("dbus-run-session", ["--", "sh", "-c", 'echo $$ > "$1"; exec "$0" 2> "$2"', quarnExecutable, pidFile, stderrFile], {
    env,
    stdio: "ignore",
  });
  try {
    await waitFor(async () => mainWindowShown(), "the main window", 30000);
    const pid = Number(readFileSync(pidFile, "utf8"));
    // The panels' pages load hidden and the tray is made after the main window appears.
    await new Promise((r) => setTimeout(r, 4000));
    expect(alive(pid)).toBe(true);
    expect(readFileSync(stderrFile, "utf8")).toBe("");
    process.kill(pid, "SIGTERM");
    await waitFor(async () => !alive(pid), "the process to end");
  } finally {
    session.kill();
  }
});
