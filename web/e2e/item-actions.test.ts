// Item actions in the real application: trash from a card's context menu, undo with Ctrl+Z while
// the toast shows, restore from the trash view; a new collection made from the sidebar; the
// tray title sent with the inbox count; each notice with only its own text and buttons.
// Screenshots under artifacts/.
import { mkdirSync, renameSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { Key } from "selenium-webdriver";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { type RunningApp, startApp, waitFor } from "./app";
import { manyItems, writeLibrary } from "./fixtures/library-items";
import { pageAtRest } from "./screens";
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
    // Six items in the library and one in the archive from the start.
    const items = manyItems(7);
    items[6] = { record: { ...items[6].record, id: "g-archived", status: "archived" } };
    app = await startApp((home) => writeLibrary(home, items, [{ id: "c-old", name: "Reading list" }]));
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

  test("each notice shows only its own text and action: an archive, a failed favourite, a trash", async () => {
    const toasts = () =>
      script<{ text: string; buttons: string[]; countdown: boolean; shortcut: string | null }[]>(
        app,
        `return [...document.querySelectorAll('[data-sonner-toast]:not([data-removed="true"])')].map((t) => ({
           text: t.querySelector('[data-content]')?.textContent.trim() ?? '',
           buttons: [...t.querySelectorAll('button[data-button]')].map((b) => b.textContent.trim()),
           countdown: Boolean(t.querySelector('[data-notice-countdown]')),
           shortcut: t.querySelector('[data-notice-shortcut]')?.textContent.trim() ?? null,
         }))`,
      );
    const oneToast = async (what: string, check: (t: Awaited<ReturnType<typeof toasts>>[number]) => boolean) => {
      await waitFor(async () => {
        const shown = await toasts();
        return shown.length === 1 && check(shown[0]);
      }, what, 15000);
      return (await toasts())[0];
    };

    await contextMenuOn(app, "g-000001", "Archive");
    const archived = await oneToast("the archive toast", (t) => t.buttons.includes("Undo"));
    expect(archived.countdown).toBe(true);
    expect(archived.shortcut).toBe("Ctrl+Z");
    await pageAtRest(app).catch(() => undefined);
    await screenshot(app, "item-actions-undo-toast.png");
    await waitFor(async () => (await toasts()).length === 0, "the archive toast to time out", 15000);

    // The item's record can no longer be written: a folder stands where its file was.
    const record = join(app.home, "Quarn/items/g-000003/item.json");
    renameSync(record, `${record}.kept`);
    mkdirSync(record);
    writeFileSync(join(record, "blocker"), "");
    await contextMenuOn(app, "g-000003", "Add to favorites");
    const failed = await oneToast("the error toast", (t) => t.buttons.includes("Dismiss"));
    expect(failed.buttons).toEqual(["Dismiss"]);
    expect(failed.text).not.toContain("Archived");
    expect(failed.countdown).toBe(false);
    expect(failed.shortcut).toBeNull();
    await pageAtRest(app).catch(() => undefined);
    await screenshot(app, "item-actions-error-toast.png");
    // Ctrl+Z under the error brings nothing back.
    await app.driver.actions().keyDown(Key.CONTROL).sendKeys("z").keyUp(Key.CONTROL).perform();
    await (await byText(app, "[data-sonner-toast] button", "Dismiss")).click();
    await waitFor(async () => (await toasts()).length === 0, "the error toast to close");
    expect(await cardIds(app)).not.toContain("g-000001");

    // A later success shows its own words and its own Undo, nothing of the error.
    await contextMenuOn(app, "g-000005", "Move to Trash");
    const later = await oneToast("the trash toast", (t) => t.buttons.includes("Undo"));
    expect(later.buttons).toEqual(["Undo"]);
    expect(later.text).not.toMatch(/weren’t saved|saving the file|Archived/);
    expect(later.shortcut).toBe("Ctrl+Z");
    expect(later.countdown).toBe(true);
    await pageAtRest(app).catch(() => undefined);
    await screenshot(app, "item-actions-later-toast.png");
    expect(await cardIds(app)).not.toContain("g-000001");
  }, 90000);

  test("switching from the library to the archive never shows the library's items as the archive's", async () => {
    await script(app, "location.hash = '#/library/all'");
    await waitFor(
      async () =>
        (await script<string | null>(app, "return document.querySelector('[data-library-views]')?.getAttribute('data-library-condition') ?? null")) === "ready" &&
        (await cardIds(app)).length > 0,
      "the library's cards",
    );
    const libraryIds = await cardIds(app);
    await script(
      app,
      `window.__viewStates = [];
       const record = () => {
         const views = document.querySelector('[data-library-views]');
         window.__viewStates.push({
           view: views?.getAttribute('data-view') ?? null,
           condition: views?.getAttribute('data-library-condition') ?? null,
           ids: [...document.querySelectorAll('[data-library-item-id]')].map((e) => e.getAttribute('data-library-item-id')),
           count: document.querySelector('[data-view-count]')?.textContent.trim() ?? null,
         });
       };
       window.__viewObserver = new MutationObserver(record);
       window.__viewObserver.observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
       location.hash = '#/library/archive';`,
    );
    type ViewState = { view: string | null; condition: string | null; ids: string[]; count: string | null };
    // The archive holds g-archived from the start (and g-000001 when the notice test archived it).
    await waitFor(async () => {
      const state = (await script<ViewState[]>(app, "return window.__viewStates")).at(-1);
      return state?.view === "archive" && state.condition === "ready" && state.ids.includes("g-archived") && state.count === String(state.ids.length);
    }, "the archive with its own items", 15000);
    const states = await script<ViewState[]>(app, "window.__viewObserver.disconnect(); return window.__viewStates");
    const final = states.at(-1)!;
    const foreign = libraryIds.filter((id) => !final.ids.includes(id));
    expect(foreign.length).toBeGreaterThan(0);
    const archive = states.filter((state) => state.view === "archive");
    expect(archive.filter((state) => state.ids.some((id) => foreign.includes(id)))).toEqual([]);
    expect(archive.filter((state) => state.count !== "" && state.count !== final.count)).toEqual([]);
  }, 60000);
});
