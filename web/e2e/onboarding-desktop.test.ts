// Onboarding on a desktop that lacks what a choice needs: a build with no Google client shows
// Google Drive unavailable before it is picked, and with no password store on the session bus
// the AI step stays open and says the key was not kept, and why.
import { afterAll, beforeAll, expect, test } from "vitest";
import { pageLoaded, retryUntil, type RunningApp, startApp, waitFor } from "./app";
import { DesktopBus } from "./desktop-bus";
import { pageAtRest, screenshot } from "./screens";

let app: RunningApp;
const bus = new DesktopBus();
const script = <T>(body: string, ...args: unknown[]) => app.driver.executeScript(body, ...args) as Promise<T>;
const step = () => script<string | null>('return document.querySelector("[data-onboarding-step]")?.getAttribute("data-onboarding-step") ?? null');
const clickText = (label: string) =>
  script<boolean>(
    `const e = [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === arguments[0]);
     if (!e || e.disabled) return false; e.click(); return true;`,
    label,
  );
const onward = (label: string, next: string) => retryUntil(() => clickText(label), async () => (await step()) === next, `the ${next} step`);
const choice = (value: string) =>
  script<{ checked: string | null; disabled: string | null; text: string } | null>(
    `const e = document.querySelector('[data-choice="' + arguments[0] + '"]');
     return e && { checked: e.getAttribute("aria-checked"), disabled: e.getAttribute("aria-disabled"), text: e.textContent };`,
    value,
  );

beforeAll(async () => {
  // A session bus with no password store on it.
  await bus.start();
  app = await startApp(undefined, { onboarding: true, env: { DBUS_SESSION_BUS_ADDRESS: bus.address } });
  await pageLoaded(app);
  await waitFor(async () => (await step()) === "welcome", "the welcome step", 30000);
}, 120000);

afterAll(async () => {
  await app?.stop();
  bus.stop();
});

test("Google Drive shows as unavailable in this build before it is picked, and cannot be picked", async () => {
  await onward("Set up Quarn", "library");
  expect(await choice("google-drive")).toMatchObject({ disabled: "true", text: expect.stringContaining("Google Drive isn't available in this build of Quarn.") });
  await script(`document.querySelector('[data-choice="google-drive"]').click()`);
  expect((await choice("google-drive"))?.checked).not.toBe("true");
  expect(await script<boolean>(`return document.querySelector("[data-google-sign-in]") === null`)).toBe(true);
  await pageAtRest(app);
  await screenshot(app, "onboarding-google-drive-unavailable.png");
});

test("with no password store, Continue on the AI step stays there and says the key was not kept", async () => {
  await retryUntil(
    () => script(`document.querySelector('[data-choice="off"]')?.click()`),
    async () => (await choice("off"))?.checked === "true",
    "This computer only to be picked",
  );
  await onward("Continue", "chrome");
  await onward("Skip", "ai");
  await retryUntil(
    () => script(`document.querySelector('[data-choice="openai"]')?.click()`),
    async () => (await choice("openai"))?.checked === "true",
    "OpenAI to be picked",
  );
  const field = await app.driver.findElement({ css: "input[type='password']" });
  await field.sendKeys("sk-proj-harbour-test-key");
  await waitFor(() => clickText("Continue"), "Continue to be clicked");
  await waitFor(() => script<boolean>(`return document.querySelector("[data-ai-key-problem]") !== null`), "the key's problem", 20000);
  expect(await script<string>(`return document.querySelector("[data-ai-key-problem]").textContent`)).toBe(
    "Quarn couldn’t keep your key. Your system's password store is unavailable.",
  );
  expect(await step()).toBe("ai");
  await pageAtRest(app);
  await screenshot(app, "onboarding-ai-key-not-kept.png");
});
