// The settings window in the real application: opened at a section through the command the tray
// and the main window use, switched by a later opening, searched with Enter and Escape, a theme
// chosen there seen by the main window at once, and Integrations turning "Connected" once the
// browser's host process has checked in. Screenshots of the general sections under artifacts/.
import { chmodSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { By, Key } from "selenium-webdriver";
import { afterAll, beforeAll, expect, test } from "vitest";
import { ipcFromPage, pageLoaded, retryUntil, type RunningApp, startApp, waitFor } from "./app";
import { throughHost } from "./browser-host";
import { DesktopBus, recordedLines as lines } from "./desktop-bus";
import { manyItems, writeLibrary } from "./fixtures/library-items";
import { screenshot as screenshotOf } from "./screens";

const bus = new DesktopBus();
const savedPath = process.env.PATH;
let notificationsRecord = "";
let panelsRecord = "";

let app: RunningApp;
let mainHandle = "";
let settingsHandle = "";

function script<T>(body: string, ...args: unknown[]): Promise<T> {
  return app.driver.executeScript(body, ...args) as Promise<T>;
}

const textOf = (selector: string) => script<string | null>("return document.querySelector(arguments[0])?.textContent ?? null", selector);
const heading = () => textOf("main h1");

const ipc = async (command: string, body: unknown) => (await ipcFromPage(app, command, body)).ok;
const screenshot = (name: string) => screenshotOf(app, name);

async function showSection(label: string): Promise<void> {
  await retryUntil(
    async () => (await app.driver.findElement(By.xpath(`//nav//button[normalize-space()='${label}']`))).click(),
    async () => (await heading()) === label,
    `the ${label} section`,
  );
}

// The browser's check-in through the host process.
const hostCheckIn = () => throughHost(app, { type: "ping" });

// The desktop's settings program: a script that records the panel it is asked to open.
function recordingSettingsProgram(folder: string): void {
  const bin = join(folder, "bin");
  mkdirSync(bin, { recursive: true });
  panelsRecord = join(folder, "panels.txt");
  writeFileSync(join(bin, "gnome-control-center"), `#!/bin/sh\nprintf '%s\\n' "$*" >> '${panelsRecord}'\n`);
  chmodSync(join(bin, "gnome-control-center"), 0o755);
  process.env.PATH = `${bin}:${savedPath}`;
}

beforeAll(async () => {
  await bus.start();
  notificationsRecord = join(bus.folder, "notifications.jsonl");
  await bus.serve("notification-service.py", notificationsRecord);
  process.env.DBUS_SESSION_BUS_ADDRESS = bus.address;
  recordingSettingsProgram(bus.folder);
  app = await startApp((home) => writeLibrary(home, manyItems(6)));
  await pageLoaded(app);
  mainHandle = await app.driver.getWindowHandle();
  expect(await ipc("open_settings_window", { section: "integrations" })).toBe(true);
  // The panels have windows of their own from the start: find the one on the settings page.
  await waitFor(
    async () => {
      for (const handle of await app.driver.getAllWindowHandles()) {
        await app.driver.switchTo().window(handle);
        if ((await app.driver.getCurrentUrl()).includes("settings.html")) settingsHandle = handle;
      }
      return settingsHandle !== "";
    },
    "the settings window",
    20000,
  );
  await app.driver.switchTo().window(settingsHandle);
  expect(settingsHandle).not.toBe("");
  await waitFor(async () => (await heading()) === "Integrations", "the Integrations section", 20000);
}, 180000);

afterAll(async () => {
  await app?.stop();
  bus.stop();
  delete process.env.DBUS_SESSION_BUS_ADDRESS;
  process.env.PATH = savedPath;
});

test("the window opens at the asked section and Integrations turns connected after the host checks in", async () => {
  expect(await app.driver.getCurrentUrl()).toContain("settings.html?section=integrations");
  await waitFor(async () => (await textOf("[data-extension-line]"))?.startsWith("Save the page") ?? false, "the invitation");
  const importButton = await app.driver.findElement(By.xpath("//main//button[normalize-space()='Import']"));
  expect(await importButton.isEnabled()).toBe(false);
  await screenshot("settings-integrations-invitation.png");

  expect(await hostCheckIn()).toBe('{"ok":true}');
  await waitFor(async () => (await textOf("[data-extension-line]"))?.startsWith("Connected · checked in") ?? false, "the connected line", 20000);
  expect(await app.driver.findElement(By.xpath("//main//*[normalize-space()='Installed']")).isDisplayed()).toBe(true);
  expect(await importButton.isEnabled()).toBe(true);
  await screenshot("settings-integrations.png");
});

test("a later opening switches a registered section and leaves it for anything else", async () => {
  await app.driver.switchTo().window(mainHandle);
  expect(await ipc("open_settings_window", { section: "privacy" })).toBe(true);
  await app.driver.switchTo().window(settingsHandle);
  await waitFor(async () => (await heading()) === "Privacy", "the Privacy section");
  await screenshot("settings-privacy.png");

  await app.driver.switchTo().window(mainHandle);
  expect(await ipc("open_settings_window", { section: "nosuch" })).toBe(true);
  expect(await ipc("open_settings_window", { section: "AI" })).toBe(true);
  await app.driver.switchTo().window(settingsHandle);
  await new Promise((r) => setTimeout(r, 500));
  expect(await heading()).toBe("Privacy");
});

test("search narrows the sidebar, Enter opens the first match and Escape clears", async () => {
  const field = await app.driver.findElement(By.css('input[aria-label="Search settings"]'));
  await field.click();
  await field.sendKeys("zzz");
  await waitFor(async () => (await textOf("nav p")) === "No settings match “zzz”", "the empty result");
  await field.sendKeys(Key.ESCAPE);
  await waitFor(async () => (await field.getAttribute("value")) === "", "the cleared query");
  await field.sendKeys("stor");
  await waitFor(async () => (await script<number>("return document.querySelectorAll('nav button').length")) === 1, "one match");
  await field.sendKeys(Key.ENTER);
  await waitFor(async () => (await heading()) === "Storage", "the Storage section");
  await waitFor(async () => (await textOf("[data-storage-total]")) !== null, "the storage figures", 15000);
  await waitFor(async () => (await script<string>("return document.querySelector('main').textContent")).includes("6 saves in "), "the save count");
  await field.sendKeys(Key.ESCAPE);
  await screenshot("settings-storage.png");
});

test("a theme chosen in the settings window reaches the main window at once", async () => {
  await showSection("Appearance");
  await retryUntil(
    async () => (await app.driver.findElement(By.xpath("//main//button[normalize-space()='Dark']"))).click(),
    async () => (await script<string>("return document.documentElement.getAttribute('data-theme')")) === "dark",
    "the dark theme in the settings window",
  );
  await (await app.driver.findElement(By.xpath("//main//button[normalize-space()='Navy']"))).click();
  await app.driver.switchTo().window(mainHandle);
  await waitFor(
    async () =>
      (await script<string>("return document.documentElement.getAttribute('data-theme') + '/' + document.documentElement.getAttribute('data-palette')")) ===
      "dark/navy",
    "the main window in dark navy",
    3000,
  );
  await app.driver.switchTo().window(settingsHandle);
  await screenshot("settings-appearance-dark.png");
  await (await app.driver.findElement(By.xpath("//main//button[normalize-space()='System']"))).click();
  await waitFor(async () => (await script<number>("return document.querySelectorAll('main section[aria-label]').length")) === 3, "both palette groups");
  await screenshot("settings-appearance.png");
});


test("the notifications section posts its test notification and opens the desktop's notification settings; the shortcuts list", async () => {
  await showSection("Notifications");
  const button = (label: string) => app.driver.findElement(By.xpath(`//main//button[normalize-space()='${label}']`));
  await waitFor(async () => (await app.driver.findElements(By.xpath("//main//button[normalize-space()='System Settings']"))).length === 1, "the System Settings button");
  await screenshot("settings-notifications.png");
  await (await button("Allow notifications")).click();
  await waitFor(async () => lines(notificationsRecord).some((line) => line.includes("Notifications are on")), "the test notification", 15000);
  expect(JSON.parse(lines(notificationsRecord).find((line) => line.includes("Notifications are on"))!)).toMatchObject({
    summary: "Notifications are on",
    body: "Quarn will tell you here when a reminder comes due.",
  });
  await waitFor(async () => (await script<string>("return document.querySelector('main').textContent")).includes("Sent. If nothing appeared"), "the sent line");
  await (await button("System Settings")).click();
  await waitFor(async () => lines(panelsRecord).includes("notifications"), "the notifications panel", 15000);

  await showSection("Shortcuts");
  expect(await script<number>("return document.querySelectorAll('main kbd').length")).toBeGreaterThan(12);
  expect(await script<string>("return document.querySelector('main').textContent")).toContain("Ctrl");
  await screenshot("settings-shortcuts.png");
});
