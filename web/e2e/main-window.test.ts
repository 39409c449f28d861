// The main window's start-up as a user meets it: onboarding not finished keeps the library
// closed; finished, the library opens with its welcome items in the folder and the index; the
// online state follows the probe as it goes down and up.
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { inPage, pageLoaded, type RunningApp, startApp, waitFor } from "./app";

// A stand-in for the connectivity probe on 127.0.0.1 that answers 204 while it is up.
class ProbeServer {
  private server: Server | undefined;
  port = 0;

  async up(): Promise<void> {
    const server = createServer((_request, response) => {
      response.writeHead(204, { Connection: "close" });
      response.end();
    });
    await new Promise<void>((done) => server.listen(this.port, "127.0.0.1", () => done()));
    this.port = (server.address() as AddressInfo).port;
    this.server = server;
  }

  async down(): Promise<void> {
    const server = this.server;
    this.server = undefined;
    if (!server) return;
    server.closeAllConnections();
    await new Promise<void>((done) => server.close(() => done()));
  }
}

function attribute(app: RunningApp, selector: string, name: string): Promise<string | null> {
  return app.driver.executeScript(
    "const e = document.querySelector(arguments[0]); return e ? e.getAttribute(arguments[1]) : null;",
    selector,
    name,
  );
}

const probe = new ProbeServer();
let app: RunningApp;
let library: string;

beforeAll(async () => {
  await probe.up();
  process.env.QUARN_PROBE_URL = `http://127.0.0.1:${probe.port}/generate_204`;
  app = await startApp(undefined, { onboarding: true });
  library = join(app.home, "Quarn");
  await pageLoaded(app);
});

afterAll(async () => {
  await app?.stop();
  await probe.down();
  delete process.env.QUARN_PROBE_URL;
});

describe("before onboarding is finished", () => {
  test("onboarding shows and the library stays closed", async () => {
    await waitFor(async () => (await attribute(app, "[data-onboarding]", "data-onboarding")) !== null, "onboarding");
    expect(await app.driver.executeScript('return localStorage.getItem("quarn.onboarding.finished")')).toBeNull();
    await new Promise((r) => setTimeout(r, 1500));
    expect(await attribute(app, "[data-library-condition]", "data-library-condition")).toBeNull();
    expect(existsSync(join(library, ".local/index.sqlite"))).toBe(false);
    expect(existsSync(join(library, "items"))).toBe(false);
    expect(await app.driver.executeScript("return document.title")).toBe("Quarn");
  });
});

describe("with onboarding marked finished", () => {
  beforeAll(async () => {
    await app.driver.executeScript('localStorage.setItem("quarn.onboarding.finished", "true");');
    await app.driver.navigate().refresh();
    await pageLoaded(app);
  });

  test("the library opens and the welcome items are in the folder and the index", async () => {
    await waitFor(
      async () => (await attribute(app, "[data-library-condition]", "data-library-condition")) === "ready",
      "the library to open",
      20000,
    );
    await waitFor(async () => (await attribute(app, "[data-library-items]", "data-library-items")) === "3", "the overview");
    expect(await attribute(app, "[data-onboarding]", "data-onboarding")).toBeNull();

    const folderIds = readdirSync(join(library, "items")).sort();
    expect(folderIds).toHaveLength(3);
    const recordIds = folderIds.map((id) => JSON.parse(readFileSync(join(library, "items", id, "item.json"), "utf8")).id);
    expect(recordIds).toEqual(folderIds);

    const rows = await inPage<unknown>(
      app.driver,
      `const r = await fetch("ipc://localhost/query_library_database", { method: "POST", mode: "cors",
         headers: { "Content-Type": "application/json" },
         body: JSON.stringify({ statement: { sql: "SELECT id FROM items ORDER BY id", params: [] } }) });
       return JSON.parse(await r.text());`,
    );
    expect((rows as string[][]).map((row) => row[0]).sort()).toEqual(folderIds);
    expect(existsSync(join(library, ".local/device.json"))).toBe(true);
  });

  test("the main window's frame: no document scrolling, the data-native-macos marker off", async () => {
    const frame = await app.driver.executeScript(`return {
      overflow: getComputedStyle(document.body).overflow,
      height: document.getElementById("root").getBoundingClientRect().height === innerHeight,
      macos: document.querySelector("[data-native-macos]").getAttribute("data-native-macos"),
      window: document.documentElement.dataset.quarnWindow,
    }`);
    expect(frame).toEqual({ overflow: "hidden", height: true, macos: "false", window: "main" });
  });
});

describe("the online state", () => {
  const online = () => app.driver.executeScript("return document.documentElement.dataset.quarnOnline");
  const focus = () => app.driver.executeScript('window.dispatchEvent(new Event("focus"));');

  test("follows the probe as it goes down and comes back", async () => {
    await waitFor(async () => (await online()) === "true", "online with the probe up");
    await probe.down();
    await focus();
    await waitFor(async () => (await online()) === "false", "offline once the probe is down", 8000);
    await probe.up();
    await focus();
    await waitFor(async () => (await online()) === "true", "online again once the probe is back", 8000);
  });
});

describe("the six entry pages", () => {
  const transparent = "rgba(0, 0, 0, 0)";

  test("the main window's body turns transparent under window glass and back", async () => {
    const body = () => app.driver.executeScript<string>("return getComputedStyle(document.body).backgroundColor");
    const chrome = await body();
    expect(chrome).not.toBe(transparent);
    await app.driver.executeScript('const e = document.createElement("div"); e.id = "glass"; e.dataset.windowGlass = ""; document.body.append(e);');
    expect(await body()).toBe(transparent);
    await app.driver.executeScript('document.getElementById("glass").remove();');
    expect(await body()).toBe(chrome);
  });

  test.each([
    ["settings", "Settings", "settings"],
    ["quick-capture", "New capture", "panel"],
    ["capture-hud", "Quarn", "panel"],
    ["timer-notch", "Quarn", "panel"],
    ["voice-recorder", "Quarn", "panel"],
    ["index", "Quarn", "main"],
  ])("%s.html loads with its title and frame", async (page, title, frame) => {
    await app.driver.get(`quarn-app://localhost/${page}.html`);
    await pageLoaded(app);
    await waitFor(async () => (await attribute(app, "#root", "data-page")) === page, `${page} to run its script`);
    const seen = await app.driver.executeScript<Record<string, unknown>>(`return {
      title: document.title, lang: document.documentElement.lang, frame: document.documentElement.dataset.pageFrame,
      roots: document.querySelectorAll("#root").length, body: getComputedStyle(document.body).backgroundColor,
      scrolls: getComputedStyle(document.body).overflow }`);
    expect(seen).toMatchObject({ title, lang: "en", frame, roots: 1, scrolls: "hidden" });
    if (frame !== "main") expect(seen.body).toBe(transparent);
  });
});
