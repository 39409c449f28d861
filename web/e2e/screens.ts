// Screenshots of the application's windows, kept under artifacts/ to be looked at.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { inPage, repoRoot, type RunningApp } from "./app";

export const artifacts = join(repoRoot, "artifacts");

// Saves what the driver's current window shows as artifacts/<name>.
export async function screenshot(app: Pick<RunningApp, "driver">, name: string): Promise<void> {
  mkdirSync(artifacts, { recursive: true });
  writeFileSync(join(artifacts, name), Buffer.from(await app.driver.takeScreenshot(), "base64"));
}

// Waits until a screenshot would catch the page at rest: every picture in view loaded and
// decoded, no animation or transition with an end still running, and two frames painted since.
export async function pageAtRest(app: Pick<RunningApp, "driver">, ms = 20000): Promise<void> {
  const late = await inPage<string[]>(
    app.driver,
    `const deadline = Date.now() + args[0];
     const inView = (e) => { const r = e.getBoundingClientRect();
       return r.width > 0 && r.height > 0 && r.bottom > 0 && r.right > 0 && r.top < innerHeight && r.left < innerWidth; };
     for (;;) {
       const pictures = [...document.images].filter(inView);
       const waiting = pictures.filter((i) => !i.complete || i.naturalWidth === 0).map((i) => i.currentSrc || i.src);
       const moving = document.getAnimations().filter((a) => a.playState === "running" && a.effect?.getComputedTiming().endTime !== Infinity);
       if (waiting.length === 0 && moving.length === 0) {
         await Promise.all(pictures.map((i) => i.decode().catch(() => undefined)));
         break;
       }
       if (Date.now() > deadline) return waiting.length ? waiting : ["an animation still running"];
       await new Promise((r) => setTimeout(r, 100));
     }
     await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
     return [];`,
    ms,
  );
  if (!Array.isArray(late) || late.length) throw new Error(`The page did not come to rest: ${JSON.stringify(late)}`);
}
