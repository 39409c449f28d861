// Files dragged in from a file manager: a GTK drag source (file-drag-source.py) offering their
// addresses as text/uri-list, dragged and dropped with the real pointer through xdotool.
import { spawn } from "node:child_process";
import { join } from "node:path";
import { waitFor } from "./app";
import { visibleWindows, xTool } from "./x-windows";

// Drags `paths` from the drag source to `to` on the screen, and lets go once `over` holds (the
// page shows the drag over it) or, without `over`, once the pointer is there.
export async function dragFiles(
  env: NodeJS.ProcessEnv,
  paths: string[],
  to: { x: number; y: number },
  over: () => Promise<boolean> = async () => true,
): Promise<void> {
  const source = spawn("/usr/bin/python3", [join(import.meta.dirname, "file-drag-source.py"), ...paths], {
    env,
    stdio: ["ignore", "pipe", "inherit"],
  });
  const lines: string[] = [];
  let text = "";
  source.stdout.on("data", (chunk: Buffer) => {
    text += chunk.toString();
    const parts = text.split("\n");
    text = parts.pop() ?? "";
    lines.push(...parts);
  });
  const seen = (line: string) => async () => lines.includes(line);
  const pointer = (x: number, y: number) => xTool(env, "xdotool", "mousemove", String(Math.round(x)), String(Math.round(y)));
  const step = () => new Promise((r) => setTimeout(r, 60)); // pointer motion paced as a hand moves it
  try {
    await waitFor(seen("ready"), "the drag source", 15000);
    await waitFor(async () => visibleWindows(env, "Drag source").length > 0, "the drag source on screen");
    const from = visibleWindows(env, "Drag source")[0];
    const start = { x: from.x + from.width / 2, y: from.y + from.height / 2 };
    pointer(start.x, start.y);
    await step();
    xTool(env, "xdotool", "mousedown", "1");
    for (let i = 1; !lines.includes("begin") && i <= 40; i += 1) {
      pointer(start.x + i * 3, start.y + i * 3);
      await step();
    }
    await waitFor(seen("begin"), "the drag to begin", 5000);
    const steps = 12;
    const at = { x: start.x + 120, y: start.y + 120 };
    for (let i = 1; i <= steps; i += 1) {
      pointer(at.x + ((to.x - at.x) * i) / steps, at.y + ((to.y - at.y) * i) / steps);
      await step();
    }
    // A little motion over the target until the page shows the drag.
    let wiggle = 0;
    await waitFor(async () => {
      wiggle += 1;
      pointer(to.x + (wiggle % 2), to.y);
      return over();
    }, "the drag over the target", 15000);
    xTool(env, "xdotool", "mouseup", "1");
    await waitFor(seen("end"), "the drag to end", 10000);
  } finally {
    xTool(env, "xdotool", "mouseup", "1");
    source.kill("SIGTERM");
  }
}
