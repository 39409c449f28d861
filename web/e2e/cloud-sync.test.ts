// Two running applications on two HOMEs share one stand-in iCloud folder: an item trashed on
// each reaches the other through the sync that a local change schedules, and lands in its trash.
// The account popover's sync line is saved under artifacts/.
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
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

async function openLibrary(app: RunningApp, count: number): Promise<void> {
  await pageLoaded(app);
  await waitFor(async () => (await condition(app)) === "ready", "the library to open", 120000);
  await waitFor(async () => (await cardIds(app)).length === count, `${count} cards`, 20000);
}

const manifest = (cloud: string) => JSON.parse(readFileSync(join(cloud, "library.json"), "utf8")) as { items: Record<string, string> };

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
});
