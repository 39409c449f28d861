// Item actions in the real application: trash from a card's context menu, undo with Ctrl+Z while
// the toast shows, restore from the trash view; a new collection made from the sidebar; the
// tray title sent with the inbox count. Screenshots under artifacts/.
import { mkdirSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { Key, type WebElement } from "selenium-webdriver";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { pageLoaded, repoRoot, type RunningApp, startApp, waitFor } from "./app";
import { manyItems, writeLibrary } from "./fixtures/library-items";

const artifacts = join(repoRoot, "artifacts");

async function screenshot(app: RunningApp, name: string): Promise<void> {
  mkdirSync(artifacts, { recursive: true });
  writeFileSync(join(artifacts, name), Buffer.from(await app.driver.takeScreenshot(), "base64"));
}

const script = <T>(app: RunningApp, body: string, ...args: unknown[]): Promise<T> => app.driver.executeScript(body, ...args) as Promise<T>;
const cardIds = (app: RunningApp) => script<string[]>(app, "return [...document.querySelectorAll('[data-library-item-id]')].map((e) => e.getAttribute('data-library-item-id'))");
const condition = (app: RunningApp) => script<string | null>(app, "const e = document.querySelector('[data-library-page]'); return e ? e.getAttribute('data-library-condition') : null;");

async function byText(app: RunningApp, selector: string, text: string): Promise<WebElement> {
  let found: WebElement | null = null;
  await waitFor(async () => {
    found = await script<WebElement | null>(
      app,
      "return [...document.querySelectorAll(arguments[0])].find((e) => e.textContent.trim() === arguments[1]) ?? null",
      selector,
      text,
    );
    return found !== null;
  }, `${selector} "${text}"`);
  return found!;
}

async function contextMenuOn(app: RunningApp, id: string, entry: string): Promise<void> {
  const menuShows = () => script<boolean>(app, "return [...document.querySelectorAll('[role=menuitem]')].some((e) => e.textContent.trim() === arguments[0])", entry);
  for (let attempt = 0; attempt < 3 && !(await menuShows()); attempt += 1) {
    const card = await app.driver.findElement({ css: `[data-library-item-id="${id}"]` });
    await app.driver.actions().move({ origin: card }).pause(100).contextClick().perform();
    const deadline = Date.now() + 2000;
    while (Date.now() < deadline && !(await menuShows())) await new Promise((r) => setTimeout(r, 100));
  }
  await (await byText(app, "[role=menuitem]", entry)).click();
}

const sidebarCount = (app: RunningApp, label: string) =>
  script<string | null>(
    app,
    "const row = [...document.querySelectorAll('[data-region=sidebar] button')].find((b) => b.textContent.trim().startsWith(arguments[0])); const c = row?.querySelector('[data-sidebar-count]'); return c ? c.textContent.trim() : null;",
    label,
  );

describe("item actions", () => {
  let app: RunningApp;

  beforeAll(async () => {
    app = await startApp((home) => writeLibrary(home, manyItems(6), [{ id: "c-old", name: "Reading list" }]));
    await pageLoaded(app);
    await script(app, 'localStorage.setItem("quarn.onboarding.finished", "true"); localStorage.setItem("quarn.inspector.open", "false");');
    await app.driver.navigate().refresh();
    await pageLoaded(app);
    await waitFor(async () => (await condition(app)) === "ready", "the library to open", 200000);
    await waitFor(async () => (await cardIds(app)).length === 6, "the cards");
    // Records the tray updates the page sends from now on.
    await script(
      app,
      `window.__trayTitles = [];
       const original = window.fetch;
       window.fetch = (input, init) => {
         if (String(input).endsWith("/update_tray")) window.__trayTitles.push(JSON.parse(init.body).title);
         return original(input, init);
       };`,
    );
  }, 240000);

  afterAll(async () => {
    if (!app) return;
    await app.stop({ keepHome: true });
    rmSync(app.home, { recursive: true, force: true, maxRetries: 10, retryDelay: 500 });
  });

  test("trash from the context menu, Ctrl+Z undoes while the toast shows, the tray title follows the inbox", async () => {
    const id = "g-000002";
    const titles = () => script<(string | null)[]>(app, "return window.__trayTitles");
    expect(await sidebarCount(app, "Inbox")).toBe("6");
    await contextMenuOn(app, id, "Move to Trash");
    await waitFor(async () => !(await cardIds(app)).includes(id), "the trashed card to leave");
    await byText(app, "[data-sonner-toast] button", "Undo");
    await screenshot(app, "item-actions-trash-toast.png");
    // The undo toast lasts 6 seconds: the key goes at once.
    await app.driver.actions().keyDown(Key.CONTROL).sendKeys("z").keyUp(Key.CONTROL).perform();
    await waitFor(async () => (await cardIds(app)).includes(id), "the card to come back");
    await waitFor(async () => (await sidebarCount(app, "Inbox")) === "6", "the inbox count back at 6");
    await waitFor(async () => (await titles()).at(-1) === "6", "the tray title 6");
    expect(await titles()).toContain("5");

    // Without the toast the key does nothing.
    await waitFor(async () => (await script<number>(app, "return document.querySelectorAll('[data-sonner-toast]').length")) === 0, "the toast to close", 10000);
    await app.driver.actions().keyDown(Key.CONTROL).sendKeys("z").keyUp(Key.CONTROL).perform();
    await new Promise((r) => setTimeout(r, 800));
    expect(await cardIds(app)).toContain(id);
  }, 60000);

  test("restore from the trash view", async () => {
    const id = "g-000004";
    await contextMenuOn(app, id, "Move to Trash");
    await waitFor(async () => !(await cardIds(app)).includes(id), "the trashed card to leave");
    await (await app.driver.findElement({ css: "[aria-label='Account, Your library']" })).click();
    await (await byText(app, "button", "Trash")).click();
    await waitFor(async () => JSON.stringify(await cardIds(app)) === JSON.stringify([id]), "the trash view");
    await screenshot(app, "item-actions-trash-view.png");
    await contextMenuOn(app, id, "Restore to library");
    await waitFor(async () => (await cardIds(app)).length === 0, "the trash to empty");
    await (await app.driver.findElement({ css: "[aria-label='Quarn, go to Library']" })).click();
    await waitFor(async () => (await cardIds(app)).includes(id), "the restored card in the library");
  }, 60000);

  test("a new collection from the sidebar", async () => {
    await (await app.driver.findElement({ css: "[data-region=sidebar] [aria-label='New collection']" })).click();
    const name = await app.driver.findElement({ css: "[aria-label='Collection name']" });
    expect(await app.driver.switchTo().activeElement().getAttribute("aria-label")).toBe("Collection name");
    await name.sendKeys("weekend plans");
    await (await app.driver.findElement({ css: "[aria-label='Description']" })).sendKeys("things to do on the weekend");
    await screenshot(app, "item-actions-collection-editor.png");
    await (await byText(app, "[data-collection-editor] button", "Create")).click();
    await byText(app, "[data-region=sidebar] button", "weekend plans");
    await screenshot(app, "item-actions-sidebar.png");
  }, 60000);
});
