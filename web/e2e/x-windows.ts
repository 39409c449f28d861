// The windows as the X server under the tests shows them, read with xdotool and xwininfo.
import { execFileSync } from "node:child_process";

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
