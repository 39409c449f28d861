// Two running applications on two HOMEs share one stand-in iCloud folder: an item trashed on
// each reaches the other through the sync that a local change schedules, and lands in its trash.
// The account popover's sync line is saved under artifacts/.
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { type WebElement } from "selenium-webdriver";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { pageLoaded, repoRoot, type RunningApp, startApp, waitFor } from "./app";
import { manyItems, writeLibrary } from "./fixtures/library-items";

const artifacts = join(repoRoot, "artifacts");
const script = <T>(app: RunningApp, body: string, ...args: unknown[]): Promise<T> => app.driver.executeScript(body, ...args) as Promise<T>;
const cardIds = (app: RunningApp) => script<string[]>(app, "return [...document.querySelectorAll('[data-library-item-id]')].map((e) => e.getAttribute('data-library-item-id'))");
const condition = (app: RunningApp) => script<string | null>(app, "const e = document.querySelector('[data-library-page]'); return e ? e.getAttribute('data-library-condition') : null;");

async function byText(app: RunningApp, selector: string, text: string, ms = 10000): Promise<WebElement> {
  let found: WebElement | null = null;
  await waitFor(
    async () => {
      found = await script<WebElement | null>(app, "return [...document.querySelectorAll(arguments[0])].find((e) => e.textContent.trim() === arguments[1]) ?? null", selector, text);
      return found !== null;
    },
    `${selector} "${text}"`,
    ms,
  );
  return found!;
}

async function trash(app: RunningApp, id: string): Promise<void> {
  const menuShows = () => script<boolean>(app, "return [...document.querySelectorAll('[role=menuitem]')].some((e) => e.textContent.trim() === 'Move to Trash')");
  for (let attempt = 0; attempt < 3 && !(await menuShows()); attempt += 1) {
    const card = await app.driver.findElement({ css: `[data-library-item-id="${id}"]` });
    await app.driver.actions().move({ origin: card }).pause(100).contextClick().perform();
    const deadline = Date.now() + 2000;
    while (Date.now() < deadline && !(await menuShows())) await new Promise((r) => setTimeout(r, 100));
  }
  await (await byText(app, "[role=menuitem]", "Move to Trash")).click();
  await waitFor(async () => !(await cardIds(app)).includes(id), `${id} to leave the view`);
}

async function deleteForever(app: RunningApp, id: string): Promise<void> {
  const menuShows = () => script<boolean>(app, "return [...document.querySelectorAll('[role=menuitem]')].some((e) => e.textContent.trim() === 'Delete Permanently')");
  for (let attempt = 0; attempt < 3 && !(await menuShows()); attempt += 1) {
    const card = await app.driver.findElement({ css: `[data-library-item-id="${id}"]` });
    await app.driver.actions().move({ origin: card }).pause(100).contextClick().perform();
    const deadline = Date.now() + 2000;
    while (Date.now() < deadline && !(await menuShows())) await new Promise((r) => setTimeout(r, 100));
  }
  await (await byText(app, "[role=menuitem]", "Delete Permanently")).click();
  await (await byText(app, "button", "Delete forever")).click();
  await waitFor(async () => !(await cardIds(app)).includes(id), `${id} to leave the view`);
}

// What the settings window does when the method is chosen there: store it, and the main
// window hears of it through the storage event.
async function switchMethod(app: RunningApp, method: string): Promise<void> {
  await script(
    app,
    'localStorage.setItem("quarn.sync-method", arguments[0]); window.dispatchEvent(new StorageEvent("storage", { key: "quarn.sync-method", newValue: arguments[0] }));',
    method,
  );
}

async function syncLineOnceSettled(app: RunningApp, settled: (text: string) => boolean, what: string): Promise<string> {
  await (await app.driver.findElement({ css: "[aria-label='Account, Your library']" })).click();
  const line = await app.driver.findElement({ css: "[data-sync-line]" });
  let text = "";
  await waitFor(async () => settled((text = await line.getText())), what, 60000);
  await app.driver.actions().sendKeys("\uE00C").perform();
  await waitFor(async () => (await app.driver.findElements({ css: "[data-sync-line]" })).length === 0, "the popover to close");
  return text;
}

async function openLibrary(app: RunningApp, count: number): Promise<void> {
  await pageLoaded(app);
  await waitFor(async () => (await condition(app)) === "ready", "the library to open", 120000);
  await waitFor(async () => (await cardIds(app)).length === count, `${count} cards`, 20000);
}

const manifest = (cloud: string) =>
  JSON.parse(readFileSync(join(cloud, "library.json"), "utf8")) as { items: Record<string, string>; deleted: Record<string, string> };

describe("two devices sharing one cloud folder", () => {
  const cloud = mkdtempSync(join(tmpdir(), "quarn-e2e-cloud-"));
  let first: RunningApp;
  let second: RunningApp;
  const previousFolder = process.env.QUARN_ICLOUD_FOLDER;

  async function start(): Promise<RunningApp> {
    // Both devices see one folder as their iCloud Drive container.
    process.env.QUARN_ICLOUD_FOLDER = cloud;
    const app = await startApp((home) => writeLibrary(home, manyItems(5)));
    await pageLoaded(app);
    await script(app, 'localStorage.setItem("quarn.onboarding.finished", "true"); localStorage.setItem("quarn.inspector.open", "false"); localStorage.setItem("quarn.sync-method", "icloud");');
    await app.driver.navigate().refresh();
    await openLibrary(app, 5);
    return app;
  }

  beforeAll(async () => {
    first = await start();
    // The first device's opening sync fills the empty folder before the second device starts.
    await waitFor(async () => existsSync(join(cloud, "library.json")) && Object.keys(manifest(cloud).items).length === 5, "the first upload", 120000);
    second = await start();
  }, 360000);

  afterAll(async () => {
    if (previousFolder === undefined) delete process.env.QUARN_ICLOUD_FOLDER;
    else process.env.QUARN_ICLOUD_FOLDER = previousFolder;
    await first?.stop();
    await second?.stop();
    rmSync(cloud, { recursive: true, force: true });
  });

  test("an edit on each device reaches the other", async () => {
    const before = manifest(cloud).items["g-000001"];
    await trash(first, "g-000001");
    await waitFor(async () => manifest(cloud).items["g-000001"] !== before, "the first device to send its edit", 60000);

    // The second device's own edit schedules its run, which also brings the first one's.
    await trash(second, "g-000003");
    await waitFor(async () => !(await cardIds(second)).includes("g-000001"), "the first device's edit on the second", 60000);

    await trash(first, "g-000002");
    await waitFor(async () => !(await cardIds(first)).includes("g-000003"), "the second device's edit on the first", 60000);
    expect((await cardIds(first)).sort()).toEqual(["g-000000", "g-000004"]);

    // Opening the library again syncs at once.
    await second.driver.navigate().refresh();
    await openLibrary(second, 2);
    expect((await cardIds(second)).sort()).toEqual(["g-000000", "g-000004"]);

    // The trashed items are in the second device's trash, not gone.
    await (await second.driver.findElement({ css: "[aria-label='Account, Your library']" })).click();
    const line = await second.driver.findElement({ css: "[data-sync-line]" });
    await waitFor(async () => (await line.getText()).startsWith("Synced with iCloud"), "the sync line", 20000);
    mkdirSync(artifacts, { recursive: true });
    writeFileSync(join(artifacts, "cloud-sync-line.png"), Buffer.from(await second.driver.takeScreenshot(), "base64"));
    await (await byText(second, "button", "Trash")).click();
    await waitFor(async () => (await cardIds(second)).sort().join() === "g-000001,g-000002,g-000003", "the second device's trash", 20000);
  }, 300000);

  test("an item deleted for good stays deleted on both devices after the first switches its method away and back", async () => {
    await deleteForever(first, "g-000000");
    await waitFor(async () => "g-000000" in manifest(cloud).deleted, "the deletion in the cloud", 60000);

    await switchMethod(first, "google-drive");
    const away = await syncLineOnceSettled(first, (text) => !text.startsWith("Syncing"), "the Google Drive run to end");
    expect(away.startsWith("Synced with iCloud")).toBe(false);
    await switchMethod(first, "icloud");
    const back = await syncLineOnceSettled(first, (text) => text.startsWith("Synced with iCloud"), "the iCloud run after switching back");
    expect(back).not.toContain("Google Drive");

    await second.driver.navigate().refresh();
    await pageLoaded(second);
    await waitFor(async () => (await condition(second)) === "ready", "the library to open again", 120000);
    // The first test left the second device in its trash.
    await (await second.driver.findElement({ css: "[aria-label='Quarn, go to Library']" })).click();
    await waitFor(async () => (await cardIds(second)).length === 1, "the deletion on the second device", 60000);
    for (const app of [first, second]) expect(await cardIds(app)).toEqual(["g-000004"]);
    expect(Object.keys(manifest(cloud).items)).not.toContain("g-000000");
    expect(Object.keys(manifest(cloud).deleted)).toContain("g-000000");
  }, 300000);

  test("the manifest worker runs in the web view: it reads the cloud's library.json and refuses one nested too deeply", async () => {
    const file = readdirSync(join(repoRoot, "web/dist/assets")).find((name) => /^manifest\.worker-.*\.js$/.test(name));
    expect(file).toBeDefined();
    const read = (text: string) =>
      first.driver.executeAsyncScript(
        `const done = arguments[arguments.length - 1];
         const worker = new Worker(new URL("/assets/" + arguments[0], location.href), { type: "module" });
         const counts = {};
         worker.onmessage = (event) => {
           const reply = event.data;
           if (reply.kind === "entries") { counts[reply.section] = (counts[reply.section] ?? 0) + reply.flat.length / 2; return; }
           worker.terminate();
           done({ kind: reply.kind, counts, unreadable: reply.unreadable ?? null });
         };
         worker.onerror = (event) => done({ kind: "error", message: String(event.message) });
         const bytes = new TextEncoder().encode(arguments[1]);
         worker.postMessage({ id: 1, kind: "read", bytes }, [bytes.buffer]);`,
        file,
        text,
      ) as Promise<{ kind: string; counts: Record<string, number>; unreadable: boolean | null }>;
    const text = readFileSync(join(cloud, "library.json"), "utf8");
    const cloudManifest = manifest(cloud);
    expect(await read(text)).toEqual({
      kind: "read-done",
      counts: { items: Object.keys(cloudManifest.items).length, deleted: Object.keys(cloudManifest.deleted).length },
      unreadable: null,
    });
    const deep = `{"collections":{"c1":${"[".repeat(200_000)}${"]".repeat(200_000)}}}`;
    expect(await read(deep)).toMatchObject({ kind: "failed", unreadable: true });
  }, 300000);

  test("a library.json with a member nested 200,000 deep gets the sentence of any manifest Quarn can't read", async () => {
    writeFileSync(join(cloud, "library.json"), `{"collections":{"c1":${"[".repeat(200_000)}${"]".repeat(200_000)}}}`);
    await first.driver.navigate().refresh();
    await pageLoaded(first);
    await waitFor(async () => (await condition(first)) === "ready", "the library to open again", 120000);
    await (await first.driver.findElement({ css: "[aria-label='Account, Your library']" })).click();
    const line = await first.driver.findElement({ css: "[data-sync-line]" });
    await waitFor(async () => (await line.getText()) === "Quarn couldn't read library.json in iCloud Drive.", "the unreadable-manifest sentence", 60000);
    writeFileSync(join(artifacts, "cloud-sync-unreadable-manifest.png"), Buffer.from(await first.driver.takeScreenshot(), "base64"));
  }, 180000);
});
