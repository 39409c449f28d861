// First run as a user meets it: a fresh HOME opens onboarding, its steps (readable in both
// themes, their primary buttons also under the pointer) lead to the library, and the next start
// goes straight to the library.
import { afterAll, beforeAll, expect, test } from "vitest";
import { ipcFromPage, pageLoaded, retryUntil, type RunningApp, startApp, waitFor } from "./app";
import { lowContrastTexts } from "./contrast";
import { pageAtRest } from "./screens";
import { execFileSync } from "node:child_process";
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

let app: RunningApp | undefined;
let home = "";
const shots = join(import.meta.dirname, "../../artifacts");

const script = <T>(body: string, ...args: unknown[]) => app!.driver.executeScript(body, ...args) as Promise<T>;
const step = () => script<string | null>('return document.querySelector("[data-onboarding-step]")?.getAttribute("data-onboarding-step") ?? null');
const clickText = (selector: string, label: string) =>
  script<boolean>(
    `const e = [...document.querySelectorAll(arguments[0])].find((b) => b.textContent.trim() === arguments[1] || b.getAttribute("aria-label") === arguments[1]);
     if (!e || e.disabled) return false; e.click(); return true;`,
    selector,
    label,
  );
// Saves what the window shows once the step has slid in and the page is at rest (its pictures
// decoded, the last click's transitions ended, a resize repainted); gives the picture's size.
async function screenshot(name: string): Promise<{ width: number; height: number }> {
  await waitFor(
    async () =>
      await script<boolean>(
        `const shown = document.querySelector("[data-onboarding-step]");
         if (!shown) return true;
         const style = getComputedStyle(shown);
         return style.opacity === "1" && (style.transform === "none" || new DOMMatrix(style.transform).isIdentity);`,
      ),
    "the step to stand still",
  );
  await pageAtRest(app!);
  mkdirSync(shots, { recursive: true });
  const png = Buffer.from(await app!.driver.takeScreenshot(), "base64");
  writeFileSync(join(shots, `${name}.png`), png);
  return { width: png.readUInt32BE(16), height: png.readUInt32BE(20) };
}
// The native window as the shell reports it, the page's own view of its size, and where its
// frame would sit if it were centred in the screen's work area.
async function windowState() {
  const ask = async <T>(query: string) => (await ipcFromPage<T>(app!, `shell:window.${query}`)).value;
  const inner = await ask<{ width: number; height: number }>("inner_size");
  const area = await script<{ left: number; top: number; width: number; height: number }>(
    "return { left: screen.availLeft ?? 0, top: screen.availTop ?? 0, width: screen.availWidth, height: screen.availHeight }",
  );
  return {
    inner,
    resizable: await ask<boolean>("is_resizable"),
    page: await script<{ width: number; height: number }>("return { width: window.innerWidth, height: window.innerHeight }"),
    position: await ask<{ x: number; y: number }>("outer_position"),
    centred: { x: area.left + Math.floor((area.width - inner.width) / 2), y: area.top + Math.floor((area.height - inner.height) / 2) },
  };
}
// Waits for the window to take a size, then checks it is that size, centred.
async function windowIs(size: { width: number; height: number }, resizable: boolean) {
  const settled = async (check: (state: Awaited<ReturnType<typeof windowState>>) => boolean, what: string) => {
    try {
      await waitFor(async () => check(await windowState()), what, 20000);
    } catch {
      // The comparison below shows how the window differs.
    }
  };
  await settled((s) => s.inner.width === size.width && s.inner.height === size.height && s.page.width === size.width && s.page.height === size.height, "the size");
  await settled((s) => s.position.x === s.centred.x && s.position.y === s.centred.y, "the window to be centred");
  const state = await windowState();
  expect(state).toEqual({ inner: size, resizable, page: size, position: state.centred, centred: state.centred });
}

// The window manager of this display (scripts/e2e.sh starts openbox).
function windowManager(): number | undefined {
  for (const entry of readdirSync("/proc")) {
    try {
      if (!/^\d+$/.test(entry) || readFileSync(`/proc/${entry}/comm`, "utf8").trim() !== "openbox") continue;
      if (readFileSync(`/proc/${entry}/environ`, "utf8").split("\0").includes(`DISPLAY=${process.env.DISPLAY}`)) return Number(entry);
    } catch {
      // ended meanwhile, or another user's
    }
  }
  return undefined;
}
// Window managers stopped by the test, to let go on at the end at the latest.
const goOn: Array<() => void> = [];
// A window manager that answers late leaves every resize on its way while the page makes its
// window calls. It stays stopped until the returned call (or 20 s) lets it go on.
function stopWindowManager(): () => void {
  const wm = windowManager();
  if (!wm) return () => undefined;
  process.kill(wm, "SIGSTOP");
  let stopped = true;
  const go = () => {
    if (stopped) process.kill(wm, "SIGCONT");
    stopped = false;
  };
  setTimeout(go, 20000).unref();
  goOn.push(go);
  return go;
}
const resizableNow = async () => (await ipcFromPage<boolean>(app!, "shell:window.is_resizable")).value;
const managedWindowShown = () => {
  try {
    return execFileSync("xdotool", ["search", "--onlyvisible", "--classname", "quarn"], { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] }).trim() !== "";
  } catch {
    return false;
  }
};

// Every text of the step, and the label of its primary button under the pointer, in both
// themes: the findings gather in `unreadable`.
const unreadable: string[] = [];
async function readableInBothThemes(step: string): Promise<void> {
  for (const theme of ["light", "dark"]) {
    await script(
      `localStorage.setItem("quarn.appearance", JSON.stringify(arguments[0]));
       window.dispatchEvent(new StorageEvent("storage", { key: "quarn.appearance", newValue: JSON.stringify(arguments[0]), storageArea: localStorage }));`,
      theme,
    );
    await waitFor(async () => (await script<string>("return document.documentElement.dataset.theme")) === theme, `the ${theme} theme`);
    await pageAtRest(app!);
    const found = await lowContrastTexts(app!, "[data-onboarding]", [["content-light", "tint-blue"]]);
    const primary = await app!.driver.findElements({ css: "[data-onboarding-step] [data-pill-tone=primary]" });
    if (primary.length > 0) {
      await app!.driver.actions().move({ origin: primary[0] }).perform();
      await waitFor(async () => script<boolean>("return document.querySelector('[data-pill-tone=primary]:hover') !== null"), "the pointer over the primary button");
      await pageAtRest(app!);
      found.push(...(await lowContrastTexts(app!, "[data-pill-tone=primary]:hover")));
      await app!.driver.actions().move({ x: 5, y: 5 }).perform();
    }
    unreadable.push(...found.map((f) => `${step}, ${theme}: "${f.text}" ${f.ratio} < ${f.needed} (${f.colour} on ${f.background}) at ${f.where}`));
  }
  await script(`localStorage.removeItem("quarn.appearance");
    window.dispatchEvent(new StorageEvent("storage", { key: "quarn.appearance", newValue: null, storageArea: localStorage }));`);
}

async function onward(label: string, next: string) {
  await retryUntil(() => clickText("button", label), async () => (await step()) === next, `the ${next} step`);
}

beforeAll(async () => {
  // The window manager stops once it shows the window, before the onboarding page asks for its size.
  let go: (() => void) | undefined;
  let starting = true;
  const watching = (async () => {
    while (starting && !go) {
      if (managedWindowShown()) go = stopWindowManager();
      else await new Promise((r) => setTimeout(r, 30));
    }
  })();
  try {
    app = await startApp(undefined, { onboarding: true });
    home = app.home;
    await pageLoaded(app);
  } finally {
    starting = false;
    await watching;
  }
  if (go) {
    await waitFor(async () => (await resizableNow()) === false, "the fixed onboarding window", 20000).catch(() => undefined);
    await new Promise((r) => setTimeout(r, 500));
    go();
  }
});

afterAll(async () => {
  for (const go of goOn) go();
  await app?.stop();
});

test("a fresh HOME walks through onboarding into the library, and the next start opens the library", async () => {
  await waitFor(async () => (await step()) === "welcome", "the welcome step", 20000);
  await waitFor(async () => (await script<boolean>('return [...document.images].every((i) => i.complete && i.naturalWidth > 0)')) === true, "the pictures");
  await windowIs({ width: 1000, height: 680 }, false);
  const shot = await screenshot("onboarding-welcome");
  await readableInBothThemes("welcome");
  expect(shot).toEqual((await windowState()).inner);
  expect(await script("return document.querySelector('[data-step-indicator]')?.getAttribute('aria-label')")).toBe("Step 1 of 4");
  expect(await script("return document.querySelector('[data-library-condition]')")).toBeNull();

  await onward("Set up Quarn", "library");
  await retryUntil(
    () => script("document.querySelector('[data-choice=\"off\"]')?.click()"),
    async () => (await script<string | null>("return document.querySelector('[data-choice=\"off\"]')?.getAttribute('aria-checked')")) === "true",
    "This computer only to be picked",
  );
  expect(await script("return document.querySelector('[data-choice=\"icloud\"]').textContent")).toContain("Only on Mac and iPhone");
  await screenshot("onboarding-library");
  await readableInBothThemes("library");
  await onward("Continue", "chrome");
  await screenshot("onboarding-chrome");
  await readableInBothThemes("chrome");
  await onward("Skip", "ai");
  await readableInBothThemes("ai");
  await onward("Continue", "ready");
  await screenshot("onboarding-ready");
  await readableInBothThemes("ready");
  expect(unreadable).toEqual([]);
  // The library window's sizes are asked for while the window manager does not answer either.
  const go = stopWindowManager();
  try {
    await retryUntil(
      () => clickText("button", "Open your library"),
      async () => (await script("return document.querySelector('[data-onboarding]')")) === null,
      "the library",
    );
    await waitFor(async () => (await resizableNow()) === true, "the resizable library window", 20000).catch(() => undefined);
    await new Promise((r) => setTimeout(r, 500));
  } finally {
    go();
  }
  expect(await script("return localStorage.getItem('quarn.onboarding.finished')")).toBe("true");
  expect(await script("return localStorage.getItem('quarn.sync-method')")).toBe("off");
  await waitFor(async () => (await script<string | null>("return document.querySelector('[data-library-condition]')?.getAttribute('data-library-condition') ?? null")) === "ready", "the library to open", 60000);
  await windowIs({ width: 1500, height: 890 }, true);
  expect(await screenshot("onboarding-finished-library")).toEqual({ width: 1500, height: 890 });

  await app!.stop({ keepHome: true });
  app = await startApp(undefined, { home });
  await pageLoaded(app);
  await waitFor(async () => (await script<string | null>("return document.querySelector('[data-library-condition]')?.getAttribute('data-library-condition') ?? null")) === "ready", "the library on the next start", 60000);
  expect(await step()).toBeNull();
}, 180000);
