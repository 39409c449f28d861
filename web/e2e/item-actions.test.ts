// Item actions in the real application: trash from a card's context menu, undo with Ctrl+Z while
// the toast shows, restore from the trash view; a new collection made from the sidebar; the
// tray title sent with the inbox count. Screenshots under artifacts/.
import { Key } from "selenium-webdriver";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { type RunningApp, startApp, waitFor } from "./app";
import { manyItems, writeLibrary } from "./fixtures/library-items";
import { byText, cardIds, contextMenuOn, openLibrary, screenshot, script } from "./menu-helpers";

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
    await openLibrary(app, 6);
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
    await app.stop();
  });

  test("trash from the context menu, Ctrl+Z undoes while the toast shows, the tray title follows the inbox", async () => {
    const id = "g-000002";
    const titles = () => script<(string | null)[]>(app, "return window.__trayTitles");
    expect(await sidebarCount(app, "Inbox")).toBe("6");
    await contextMenuOn(app, id, "Move to Trash");
    await waitFor(async () => !(await cardIds(app)).includes(id), "the trashed card to leave", 30000);
    await byText(app, "[data-sonner-toast] button", "Undo");
    await screenshot(app, "item-actions-trash-toast.png");
    // The undo toast lasts 6 seconds: the key goes at once.
    await app.driver.actions().keyDown(Key.CONTROL).sendKeys("z").keyUp(Key.CONTROL).perform();
    await waitFor(async () => (await cardIds(app)).includes(id), "the card to come back", 30000);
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
    await waitFor(async () => !(await cardIds(app)).includes(id), "the trashed card to leave", 30000);
    await (await app.driver.findElement({ css: "[aria-label='Account, Your library']" })).click();
    await (await byText(app, "button", "Trash")).click();
    await waitFor(async () => JSON.stringify(await cardIds(app)) === JSON.stringify([id]), "the trash view", 30000);
    await screenshot(app, "item-actions-trash-view.png");
    await contextMenuOn(app, id, "Restore to library");
    await waitFor(async () => (await cardIds(app)).length === 0, "the trash to empty", 30000);
    await (await app.driver.findElement({ css: "[aria-label='Quarn, go to Library']" })).click();
    await waitFor(async () => (await cardIds(app)).includes(id), "the restored card in the library", 30000);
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
