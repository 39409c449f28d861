// The settings window's service sections in the real application: an AI key checked against a
// stand-in provider and kept in the desktop's password store, a speech model downloaded from a
// stand-in model host with its progress row, one whose body stalls stopped and ended, and
// Google Drive connected from the Sync section through the desktop's browser (a recording
// stand-in) and stand-in sign-in and Drive servers, after which the main window syncs the
// library into that Drive. Everything is on 127.0.0.1.
import { execFileSync } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { createServer, type Server, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";
import { join } from "node:path";
import { By, Key, type WebElement } from "selenium-webdriver";
import { afterAll, afterEach, beforeAll, expect, test } from "vitest";
import { FakeDrive, FakeTokenEndpoint } from "../test/google-drive-server";
import { errorReply, startProviderServer, type ProviderServer } from "../test/provider-server";
import { inPage, ipcFromPage, pageLoaded, repoRoot, retryUntil, type RunningApp, startApp, waitFor } from "./app";
import { manyItems, writeLibrary } from "./fixtures/library-items";
import { KeyringBus } from "./keyring-bus";

const SMALL_MODEL = { file: "ggml-small-q5_1.bin", bytes: 190085487 };
const TURBO_MODEL = { file: "ggml-large-v3-turbo-q5_0.bin", bytes: 574041195 };
const STALLS_AFTER = 100 * 1024;
const HELD_AFTER = 40 * 1024 * 1024;

const bus = new KeyringBus();
const drive = new FakeDrive();
const tokens = new FakeTokenEndpoint();
const items = manyItems(2);
let provider: ProviderServer;
let models: Server;
let probe: Server;
let app: RunningApp;
let mainHandle = "";
let settingsHandle = "";
let openedUrls = "";
let releaseModel: () => void = () => {};
let stalledRequests = 0;

// After the first 40 MiB the body trickles (progress is reported at most every 200 ms, and only
// as bytes arrive) until the test lets the rest go.
function serveModel(response: ServerResponse): void {
  const header = Buffer.alloc(48);
  header.writeUInt32LE(0x67676d6c, 0);
  [51865, 1500, 384, 6, 4, 448, 384, 6, 4, 80, 1].forEach((value, i) => header.writeInt32LE(value, 4 + 4 * i));
  response.writeHead(200, { "Content-Type": "application/octet-stream", "Content-Length": String(SMALL_MODEL.bytes) });
  const chunk = Buffer.alloc(1024 * 1024);
  let sent = 0;
  let released = false;
  releaseModel = () => {
    released = true;
  };
  const pump = (): void => {
    if (response.destroyed) return;
    if (sent === 0) {
      response.write(header);
      sent = header.length;
    }
    while (sent < SMALL_MODEL.bytes) {
      const trickling = !released && sent >= HELD_AFTER;
      const part = chunk.subarray(0, Math.min(trickling ? 16 * 1024 : chunk.length, SMALL_MODEL.bytes - sent));
      sent += part.length;
      const more = response.write(part);
      if (trickling) {
        setTimeout(pump, 250);
        return;
      }
      if (!more) {
        response.once("drain", pump);
        return;
      }
    }
    response.end();
  };
  pump();
}

// Sends the first 100 KiB of the body, then nothing more while the connection stays open.
function serveStalling(response: ServerResponse): void {
  response.writeHead(200, { "Content-Type": "application/octet-stream", "Content-Length": String(TURBO_MODEL.bytes) });
  response.write(Buffer.alloc(STALLS_AFTER), () => {
    stalledRequests += 1;
  });
}

// The test home's browser: a script that records each address it is asked to open.
function recordingBrowser(home: string): string {
  const record = join(home, "opened-urls.txt");
  const handler = join(home, "record-url.sh");
  writeFileSync(handler, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${record}'\n`);
  chmodSync(handler, 0o755);
  mkdirSync(join(home, ".local/share/applications"), { recursive: true });
  writeFileSync(
    join(home, ".local/share/applications/quarn-test-browser.desktop"),
    `[Desktop Entry]\nType=Application\nName=Test browser\nExec=${handler} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\nNoDisplay=true\n`,
  );
  mkdirSync(join(home, ".config"), { recursive: true });
  writeFileSync(
    join(home, ".config/mimeapps.list"),
    "[Default Applications]\nx-scheme-handler/http=quarn-test-browser.desktop\nx-scheme-handler/https=quarn-test-browser.desktop\n",
  );
  return record;
}

async function changesSeenByMain(): Promise<string[]> {
  await app.driver.switchTo().window(mainHandle);
  const changes = await script<string[]>("return window.__settingsChanges");
  await app.driver.switchTo().window(settingsHandle);
  return changes;
}

const lines = (file: string) => (existsSync(file) ? readFileSync(file, "utf8").split("\n").filter(Boolean) : []);

const ipc = <T>(command: string, body: unknown) => ipcFromPage<T>(app, command, body);

function script<T>(body: string, ...args: unknown[]): Promise<T> {
  return app.driver.executeScript(body, ...args) as Promise<T>;
}

const textOf = (selector: string) => script<string | null>("return document.querySelector(arguments[0])?.textContent ?? null", selector);

// The window is brought forward and given two frames first, so the picture shows what the page holds now.
async function screenshot(name: string): Promise<void> {
  await ipc("open_settings_window", { section: null });
  await inPage(app.driver, "await new Promise((frame) => requestAnimationFrame(() => requestAnimationFrame(frame))); return true;");
  await new Promise((r) => setTimeout(r, 300));
  const folder = join(repoRoot, "artifacts");
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, name), Buffer.from(await app.driver.takeScreenshot(), "base64"));
}

// The row of the section's group whose title is `title`, once it is there.
async function rowOf(title: string): Promise<WebElement> {
  const row = By.xpath(`//main//div[contains(@class,'min-h-12')][.//div[contains(@class,'truncate')][normalize-space()='${title}']]`);
  await waitFor(async () => (await app.driver.findElements(row)).length > 0, `the row ${title}`);
  return app.driver.findElement(row);
}

async function buttonIn(row: WebElement, label: string): Promise<WebElement> {
  return row.findElement(By.xpath(`.//button[normalize-space()='${label}']`));
}

async function showSection(label: string): Promise<void> {
  await retryUntil(
    async () => (await app.driver.findElement(By.xpath(`//nav//button[normalize-space()='${label}']`))).click(),
    async () => (await textOf("main h1")) === label,
    `the ${label} section`,
  );
}

async function choose(selectLabel: string, option: string): Promise<void> {
  const trigger = await app.driver.findElement(By.css(`button[aria-label="${selectLabel}"]`));
  await retryUntil(
    () => trigger.click(),
    async () => (await app.driver.findElements(By.css('[role="menu"]'))).length > 0,
    `the ${selectLabel} list`,
  );
  await (await app.driver.findElement(By.xpath(`//*[@role='menuitemradio'][normalize-space()='${option}']`))).click();
  await waitFor(async () => (await textOf(`button[aria-label="${selectLabel}"]`)) === option, `${option} chosen`);
}

beforeAll(async () => {
  await Promise.all([bus.start(), drive.start(), tokens.start()]);
  provider = await startProviderServer();
  models = createServer((request, response) => {
    if (request.url === `/${SMALL_MODEL.file}`) serveModel(response);
    else if (request.url === `/${TURBO_MODEL.file}`) serveStalling(response);
    else response.writeHead(404).end();
  });
  probe = createServer((_req, res) => res.writeHead(204).end());
  await Promise.all([models, probe].map((server) => new Promise<void>((done) => server.listen(0, "127.0.0.1", done))));
  process.env.DBUS_SESSION_BUS_ADDRESS = bus.address;
  process.env.QUARN_PROBE_URL = `http://127.0.0.1:${(probe.address() as AddressInfo).port}/probe`;
  process.env.QUARN_WHISPER_MODELS_URL = `http://127.0.0.1:${(models.address() as AddressInfo).port}`;
  drive.validTokens.clear();
  drive.validTokens.add("access-1");
  app = await startApp((home) => {
    writeLibrary(home, items);
    openedUrls = recordingBrowser(home);
  });
  await pageLoaded(app);
  await script(
    `localStorage.setItem("quarn.onboarding.finished", "true");
     localStorage.setItem("quarn.ai-base-url.openai", JSON.stringify(arguments[0]));
     localStorage.setItem("quarn.google-client-id", JSON.stringify("test-client.apps"));
     localStorage.setItem("quarn.google-client-secret", JSON.stringify("test-secret"));
     localStorage.setItem("quarn.google-authorization-endpoint", JSON.stringify(arguments[1]));
     localStorage.setItem("quarn.google-token-endpoint", JSON.stringify(arguments[2]));
     localStorage.setItem("quarn.google-drive-api-origin", JSON.stringify(arguments[3]));`,
    provider.baseUrls.openai,
    `${tokens.origin}/auth`,
    tokens.url,
    drive.origin,
  );
  await app.driver.navigate().refresh();
  await pageLoaded(app);
  mainHandle = await app.driver.getWindowHandle();
  // The settings window's changes as the main window receives them.
  await script(`window.__settingsChanges = [];
    document.addEventListener("quarn-shell-event", (event) => {
      if (event.detail?.event === "settings://change") window.__settingsChanges.push(event.detail.payload?.type);
    });`);
  expect((await ipc("open_settings_window", { section: "ai" })).ok).toBe(true);
  await waitFor(
    async () => {
      for (const handle of await app.driver.getAllWindowHandles()) {
        await app.driver.switchTo().window(handle);
        if ((await app.driver.getCurrentUrl()).includes("settings.html")) {
          settingsHandle = handle;
          return true;
        }
      }
      return false;
    },
    "the settings window",
    20000,
  );
  await waitFor(async () => (await textOf("main h1")) === "AI", "the AI section", 20000);
}, 180000);

afterAll(async () => {
  releaseModel();
  await app?.stop();
  for (const server of [models, probe]) {
    server?.closeAllConnections();
    await new Promise((done) => server?.close(done));
  }
  await Promise.all([drive.close(), tokens.close(), provider?.close()]);
  bus.stop();
  delete process.env.DBUS_SESSION_BUS_ADDRESS;
  delete process.env.QUARN_PROBE_URL;
  delete process.env.QUARN_WHISPER_MODELS_URL;
});

// A failed step leaves a picture of the settings window.
afterEach(async (context) => {
  if (context.task.result?.state === "fail") await screenshot("settings-services-failure.png").catch(() => undefined);
});

test("an OpenAI key is checked with the provider: a refused one is not kept, a working one is stored and turns AI on", async () => {
  await waitFor(async () => (await textOf('button[aria-label="AI provider"]')) === "Choose", "the provider list");
  await choose("AI provider", "OpenAI");
  const field = await app.driver.findElement(By.css('input[aria-label="OpenAI key"]'));
  expect(await field.getAttribute("placeholder")).toBe("sk-…");
  provider.reply("/responses", errorReply(401, { error: { message: "Incorrect API key provided.", type: "invalid_request_error", code: "invalid_api_key" } }));
  await field.sendKeys("sk-refused", Key.ENTER);
  await waitFor(async () => (await textOf("[data-ai-key-detail]")) === "OpenAI didn't accept this key. Check it and paste it again.", "the refusal", 20000);
  expect((await ipc("read_secret", { name: "ai-key" })).value).toBeNull();

  // The typed text stays after a refusal: it is selected and typed over.
  await script("const field = document.querySelector('input[aria-label=\"OpenAI key\"]'); field.focus(); field.select();");
  await app.driver.switchTo().activeElement().sendKeys("  sk-works  ", Key.ENTER);
  await waitFor(async () => (await textOf("[data-ai-key-detail]")) === "Key works. Saved in your system's password store.", "the working key", 20000);
  const checks = provider.requests.filter((request) => request.path.endsWith("/responses"));
  expect(checks.map((request) => request.headers.authorization)).toEqual(["Bearer sk-refused", "Bearer sk-works"]);
  const secret = await ipc<string>("read_secret", { name: "ai-key" });
  expect(JSON.parse(secret.value)).toEqual({ provider: "openai", apiKey: "sk-works" });
  expect(await script("return localStorage.getItem('quarn.library-ai-enabled')")).toBe("true");
  expect(await (await app.driver.findElement(By.css('[role="switch"][aria-label="Use AI in my library"]'))).getAttribute("aria-checked")).toBe("true");
  // One announcement for the saved key; none for the refused one.
  await waitFor(async () => (await changesSeenByMain()).length > 0, "the main window to hear of the key");
  await new Promise((r) => setTimeout(r, 500));
  expect(await changesSeenByMain()).toEqual(["library-ai"]);
  await screenshot("settings-ai.png");

  // The MCP setup names the server beside the executable and the library folder.
  const serverPath = (await ipc<string>("mcp_server_path", {})).value;
  const libraryFolder = (await ipc<string>("library_folder_path", {})).value;
  const copy = await app.driver.findElement(By.xpath("//main//button[normalize-space()='Copy setup']"));
  await waitFor(() => copy.isEnabled(), "the server's path");
  await copy.click();
  const setup = JSON.stringify({ mcpServers: { quarn: { command: serverPath, args: [libraryFolder] } } }, null, 2);
  const pasted = () => {
    try {
      return execFileSync("xclip", ["-selection", "clipboard", "-o"], { env: app.env, timeout: 5000 }).toString();
    } catch {
      return "";
    }
  };
  await waitFor(async () => pasted() === setup, "the setup on the clipboard");
  expect(libraryFolder).toBe(join(app.home, "Quarn"));
});

test("a speech model downloads from the model host with its progress row, then can be used", async () => {
  await showSection("Transcription");
  const small = await rowOf("Small");
  await (await buttonIn(small, "Download")).click();
  await waitFor(async () => /^Downloading… ([1-9]\d?)%$/.test((await textOf('[data-model-detail="small"]')) ?? ""), "the download's progress", 30000);
  const percent = Number(/(\d+)%/.exec((await textOf('[data-model-detail="small"]'))!)![1]);
  expect(percent).toBeLessThan(50);
  expect(await (await buttonIn(await rowOf("Large v3"), "Download")).isEnabled()).toBe(false);
  await screenshot("settings-transcription-downloading.png");
  releaseModel();
  await waitFor(async () => (await textOf('[data-model-detail="small"]')) === "Better with accents and noise · 190.09 MB", "the finished download", 120000);
  const file = join(app.home, ".local/share/app.quarn.desktop/models/whisper", SMALL_MODEL.file);
  expect(statSync(file).size).toBe(SMALL_MODEL.bytes);
  await (await buttonIn(await rowOf("Small"), "Use")).click();
  await waitFor(async () => (await (await rowOf("Small")).getText()).includes("In use"), "the model in use");
  expect(JSON.parse((await script<string>("return localStorage.getItem('quarn.transcription-settings')")) ?? "{}")).toMatchObject({ whisperModel: "small" });
  await screenshot("settings-transcription.png");
});

test("a download that stalls stops at once on Cancel, frees the slot, and ends by itself with its sentence", async () => {
  await showSection("Transcription");
  const part = join(app.home, ".local/share/app.quarn.desktop/models/whisper", `${TURBO_MODEL.file}.part`);
  const idle = "Close to the best, and quick · 574.04 MB";
  const detail = () => textOf('[data-model-detail="large-v3-turbo"]');
  const press = async (label: string) => (await buttonIn(await rowOf("Large v3 Turbo"), label)).click();
  const stalls = async (label: string, requests: number) => {
    await press(label);
    await waitFor(async () => stalledRequests === requests && existsSync(part), "the body to stall", 30000);
    expect(await detail()).toBe("Downloading… 0%");
  };

  // Nothing arrives any more, and Cancel still ends the download.
  await stalls("Download", 1);
  await press("Cancel");
  await waitFor(async () => (await detail()) === idle, "the stopped download", 5000);
  expect(existsSync(part)).toBe(false);

  // The next download is not refused; left alone, it ends with the connection sentence.
  await stalls("Download", 2);
  await waitFor(async () => (await detail()) === "The model couldn't be downloaded. Check your connection.", "the stalled download to end", 120000);
  expect(existsSync(part)).toBe(false);
  await screenshot("settings-transcription-stall-ended.png");
  await script("window.themeBefore = document.documentElement.getAttribute('data-theme'); document.documentElement.setAttribute('data-theme', 'dark')");
  await screenshot("settings-transcription-stall-ended-dark.png");
  await script("document.documentElement.setAttribute('data-theme', window.themeBefore)");
  await stalls("Try again", 3);
  await press("Cancel");
  await waitFor(async () => (await detail()) === idle, "the stopped download", 5000);
}, 240000);

test("Connect in the Sync section signs in to Google through the browser, and the main window syncs into the Drive", async () => {
  await showSection("Sync");
  await waitFor(async () => (await textOf('[data-icloud-detail]')) === "Only on Mac and iPhone. Use Google Drive on Windows.", "the iCloud row");
  await screenshot("settings-sync-off.png");
  await (await buttonIn(await rowOf("Google Drive"), "Connect")).click();
  await waitFor(async () => lines(openedUrls).length > 0, "the browser to be asked", 20000);
  expect(await textOf("[data-google-detail]")).toBe("Finish signing in to Google in your browser.");
  const authorization = new URL(lines(openedUrls)[0]);
  expect(authorization.origin + authorization.pathname).toBe(`${tokens.origin}/auth`);
  const asked = authorization.searchParams;
  expect(asked.get("client_id")).toBe("test-client.apps");
  expect(asked.get("code_challenge_method")).toBe("S256");
  const redirectUri = asked.get("redirect_uri")!;
  expect(redirectUri).toMatch(/^http:\/\/127\.0\.0\.1:\d+$/);
  tokens.codes.set("code-1", { challenge: asked.get("code_challenge")!, redirectUri });

  // The browser comes back from Google's consent to the app's loopback.
  const page = await fetch(`${redirectUri}/?state=${encodeURIComponent(asked.get("state")!)}&code=code-1&scope=email`);
  expect(page.headers.get("content-length")).toBe("277");
  expect(await page.text()).toContain("You're connected.");

  await waitFor(async () => (await script("return localStorage.getItem('quarn.sync-method')")) === "google-drive", "Google Drive chosen", 20000);
  const secret = await ipc<string>("read_secret", { name: "google-drive" });
  expect(JSON.parse(secret.value)).toMatchObject({ refreshToken: "refresh-1", accessToken: "access-1", email: "someone@example.com" });
  await waitFor(async () => (await app.driver.findElements(By.xpath("//main//*[normalize-space()='someone@example.com']"))).length > 0, "the account on the active row");

  // The main window was told of the new method and syncs into the Drive under Quarn.
  const ids = items.map((item) => item.record.id);
  await waitFor(async () => drive.at("Quarn/library.json") !== undefined && ids.every((id) => drive.at(`Quarn/items/${id}/item.json`)), "the library in the Drive", 60000);
  expect(drive.calls.every((call) => call.token === "access-1")).toBe(true);
  await waitFor(async () => (await textOf("[data-sync-badge]")) === "Up to date", "the main window's status", 30000);
  expect(await textOf("[data-sync-status-text]")).toMatch(/^Last synced at \d{1,2}:\d{2} [AP]M\.$/);
  await screenshot("settings-sync-google.png");

  // Sync now asks the main window for another run.
  const before = drive.calls.length;
  await (await app.driver.findElement(By.xpath("//main//button[normalize-space()='Sync now']"))).click();
  await waitFor(async () => drive.calls.length > before, "another run", 30000);
  expect(await changesSeenByMain()).toEqual(["library-ai", "ready", "sync-method", "sync-now"]);
});
