// The windows as the X server under the tests shows them, read with xdotool and xwininfo.
import { type ChildProcess, execFileSync, spawn } from "node:child_process";

// The tool's output, or "" when it fails (no window found, a window gone meanwhile).
export function xTool(env: NodeJS.ProcessEnv, tool: string, ...args: string[]): string {
  try {
    return execFileSync(tool, args, { env, encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] }).trim();
  } catch {
    return "";
  }
}

export interface Geometry {
  id: string;
  x: number;
  y: number;
  width: number;
  height: number;
}

// The visible top-level windows with the title, with their place on the screen.
export function visibleWindows(env: NodeJS.ProcessEnv, title: string): Geometry[] {
  const ids = xTool(env, "xdotool", "search", "--onlyvisible", "--name", `^${title}$`).split("\n").filter(Boolean);
  return ids.map((id) => {
    const info = xTool(env, "xwininfo", "-id", id);
    const num = (label: string) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)?.[1] ?? NaN);
    return { id, x: num("Absolute upper-left X"), y: num("Absolute upper-left Y"), width: num("Width"), height: num("Height") };
  });
}

export interface Screen {
  display: string;
  env: NodeJS.ProcessEnv;
  stop(): Promise<void>;
}

// A screen of its own for a test: an Xvfb display of the given size with openbox on it, as
// scripts/e2e.sh makes the default one.
export async function startScreen(width: number, height: number): Promise<Screen> {
  const server = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", `${width}x${height}x24`, "-noreset", "-nolisten", "tcp"], {
    stdio: ["ignore", "ignore", "ignore", "pipe"],
  });
  const number = await new Promise<string>((done, fail) => {
    let text = "";
    const pipe = server.stdio[3] as NodeJS.ReadableStream;
    pipe.on("data", (chunk: Buffer) => {
      text += chunk.toString();
      if (text.includes("\n")) done(text.trim());
    });
    server.once("exit", (code) => fail(new Error(`Xvfb ended with ${code}`)));
  });
  const display = `:${number}`;
  const env = { ...process.env, DISPLAY: display };
  const wm = spawn("openbox", [], { env, stdio: "ignore" });
  // openbox takes the screen once it owns the window manager selection.
  const deadline = Date.now() + 10000;
  while (!/_NET_SUPPORTING_WM_CHECK\(WINDOW\)/.test(xTool(env, "xprop", "-root", "_NET_SUPPORTING_WM_CHECK")) && Date.now() < deadline)
    await new Promise((r) => setTimeout(r, 50));
  const ended = (child: ChildProcess) =>
    new Promise<void>((done) => {
      if (child.exitCode !== null || child.signalCode !== null) return done();
      child.once("exit", () => done());
      child.kill("SIGTERM");
    });
  return {
    display,
    env,
    async stop() {
      await ended(wm);
      await ended(server);
    },
  };
}

// The normal-hints limits the window gives the window manager (xprop's WM_NORMAL_HINTS).
export function sizeHints(env: NodeJS.ProcessEnv, id: string): { min?: [number, number]; max?: [number, number] } {
  const text = xTool(env, "xprop", "-id", id, "WM_NORMAL_HINTS");
  const pair = (label: string) => {
    const m = new RegExp(`${label}: (\\d+) by (\\d+)`).exec(text);
    return m ? ([Number(m[1]), Number(m[2])] as [number, number]) : undefined;
  };
  return { min: pair("program specified minimum size"), max: pair("program specified maximum size") };
}

// The work area the window manager gives (the first desktop's).
export function workArea(env: NodeJS.ProcessEnv): { x: number; y: number; width: number; height: number } {
  const m = /= (\d+), (\d+), (\d+), (\d+)/.exec(xTool(env, "xprop", "-root", "_NET_WORKAREA"));
  return m ? { x: Number(m[1]), y: Number(m[2]), width: Number(m[3]), height: Number(m[4]) } : { x: 0, y: 0, width: NaN, height: NaN };
}
