// First run as a user meets it: a fresh HOME opens onboarding, its steps lead to the library,
// and the next start goes straight to the library.
import { afterAll, beforeAll, expect, test } from "vitest";
import { pageLoaded, retryUntil, type RunningApp, startApp, waitFor } from "./app";
import { mkdirSync } from "node:fs";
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
async function screenshot(name: string) {
  mkdirSync(shots, { recursive: true });
  const { writeFileSync } = await import("node:fs");
  writeFileSync(join(shots, `${name}.png`), await app!.driver.takeScreenshot(), "base64");
}
async function onward(label: string, next: string) {
  await retryUntil(() => clickText("button", label), async () => (await step()) === next, `the ${next} step`);
}

beforeAll(async () => {
  app = await startApp(undefined, { onboarding: true });
  home = app.home;
  await pageLoaded(app);
});

afterAll(async () => {
  await app?.stop();
});

test("a fresh HOME walks through onboarding into the library, and the next start opens the library", async () => {
  await waitFor(async () => (await step()) === "welcome", "the welcome step", 20000);
  await waitFor(async () => (await script<boolean>('return [...document.images].every((i) => i.complete && i.naturalWidth > 0)')) === true, "the pictures");
  await screenshot("onboarding-welcome");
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
  await onward("Continue", "chrome");
  await screenshot("onboarding-chrome");
  await onward("Skip", "ai");
  await onward("Continue", "ready");
  await screenshot("onboarding-ready");
  await retryUntil(
    () => clickText("button", "Open your library"),
    async () => (await script("return document.querySelector('[data-onboarding]')")) === null,
    "the library",
  );
  expect(await script("return localStorage.getItem('quarn.onboarding.finished')")).toBe("true");
  expect(await script("return localStorage.getItem('quarn.sync-method')")).toBe("off");
  await waitFor(async () => (await script<string | null>("return document.querySelector('[data-library-condition]')?.getAttribute('data-library-condition') ?? null")) === "ready", "the library to open", 60000);
  await screenshot("onboarding-finished-library");

  await app!.stop({ keepHome: true });
  app = await startApp(undefined, { home });
  await pageLoaded(app);
  await waitFor(async () => (await script<string | null>("return document.querySelector('[data-library-condition]')?.getAttribute('data-library-condition') ?? null")) === "ready", "the library on the next start", 60000);
  expect(await step()).toBeNull();
}, 180000);
