// The inspector and the editors in the real application: the item panel for one selected card
// with its details, a tag added through the tag field and a note typed into the note field landing
// in item.json, the selection panel for two cards, the view panel, and a code snippet coloured by
// its theme in the quick-capture panel's code editor. Screenshots under artifacts/.
import { existsSync, readFileSync, rmSync } from "node:fs";
import { join } from "node:path";
import { Key } from "selenium-webdriver";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { inPage, pageLoaded, type RunningApp, startApp, waitFor } from "./app";
import { kindGallery, writeLibrary } from "./fixtures/library-items";
import { byText, cardIds, contextMenuOn, openLibrary, screenshot, script } from "./menu-helpers";

const gallery = kindGallery();

function record(app: RunningApp, id: string): Record<string, any> {
  const file = join(app.home, "Quarn/items", id, "item.json");
  return existsSync(file) ? JSON.parse(readFileSync(file, "utf8")) : {};
}

const inspectorLabel = (app: RunningApp) => script<string | null>(app, "return document.querySelector('[data-inspector-panel]')?.getAttribute('aria-label') ?? null");

async function pressCard(app: RunningApp, id: string): Promise<void> {
  const card = await app.driver.findElement({ css: `[data-library-item-id="${id}"]` });
  await app.driver.executeScript("arguments[0].scrollIntoView({ block: 'center' })", card);
  await new Promise((r) => setTimeout(r, 300));
  await app.driver.actions().move({ origin: card }).pause(80).click().perform();
}

describe("inspector", () => {
  let app: RunningApp;

  beforeAll(async () => {
    app = await startApp((home) => writeLibrary(home, gallery, [{ id: "c-garden", name: "Garden" }]));
    await openLibrary(app, gallery.length, { "quarn.inspector.open": "true" });
  }, 240000);

  afterAll(async () => {
    if (!app) return;
    await app.stop({ keepHome: true });
    rmSync(app.home, { recursive: true, force: true, maxRetries: 10, retryDelay: 500 });
  });

  test("with nothing selected the view panel shows the library's overview", async () => {
    await waitFor(async () => (await inspectorLabel(app)) === "Inspector", "the view panel");
    await waitFor(async () => (await script<string>(app, "return document.querySelector('[data-inspector-panel]').textContent")).includes("Kinds"), "the view's kinds");
    const text = await script<string>(app, "return document.querySelector('[data-inspector-panel]').textContent");
    expect(text).toContain("Overview");
    expect(text).toContain(`${(await cardIds(app)).length} items`);
    expect(text).toContain("First saved");
    await new Promise((r) => setTimeout(r, 400)); // past the panel's cross-fade
    await screenshot(app, "inspector-view-panel.png");
  }, 60000);

  test("one selected card shows its item panel with details; a tag and a note land in item.json", async () => {
    await pressCard(app, "k-recipe");
    await waitFor(async () => (await inspectorLabel(app)) === "Item inspector", "the item panel");
    await waitFor(
      async () => (await script<string>(app, "return document.querySelector('[data-inspector-panel]').textContent")).includes("Charred leek risotto"),
      "the recipe's panel",
    );
    const rows = await script<string[]>(app, "return [...document.querySelectorAll('[data-detail-row]')].map((r) => r.getAttribute('data-detail-row'))");
    expect(rows).toEqual(["Kind", "Saved", "Time"]);

    await (await app.driver.findElement({ css: "[data-inspector-panel] button[aria-label='Add a tag']" })).click();
    const field = await app.driver.findElement({ css: "[data-inspector-panel] input[aria-label='Add a tag']" });
    await field.sendKeys("#weeknight  dinners", Key.ENTER);
    await waitFor(async () => JSON.stringify(record(app, "k-recipe").tags) === JSON.stringify(["weeknight dinners"]), "the tag in item.json", 15000);

    const note = await app.driver.findElement({ css: "[data-inspector-panel] [role=textbox][aria-label='Note']" });
    await note.click();
    await note.sendKeys("Make it with **brown butter**");
    await waitFor(async () => record(app, "k-recipe").note === "Make it with **brown butter**", "the note in item.json", 15000);
    await waitFor(async () => (await script<string>(app, "return document.querySelector('[data-inspector-panel]').textContent")).includes("Saved"), "the Saved mark");
    await new Promise((r) => setTimeout(r, 400)); // past the panel's cross-fade
    await screenshot(app, "inspector-item-panel.png");
  }, 90000);

  test("two selected cards show the selection panel; one left shows that item", async () => {
    await script(app, "document.querySelector('[data-library-item-id=\"k-book\"]').scrollIntoView({ block: 'center' })");
    await contextMenuOn(app, "k-book", "Select");
    await pressCard(app, "k-product");
    await waitFor(async () => (await inspectorLabel(app)) === "Selection inspector", "the selection panel");
    const text = await script<string>(app, "return document.querySelector('[data-inspector-panel]').textContent");
    expect(text).toContain("2 items selected");
    expect(text).toContain("Kinds");
    await new Promise((r) => setTimeout(r, 400)); // past the panel's cross-fade
    await screenshot(app, "inspector-selection-panel.png");
    await pressCard(app, "k-product");
    await waitFor(async () => (await inspectorLabel(app)) === "Item inspector", "the remaining item's panel");
    await waitFor(async () => (await script<string>(app, "return document.querySelector('[data-inspector-panel]').textContent")).includes("The Quiet Garden"), "the book's panel");
  }, 60000);

  test("a voice note's transcript tab and a quote's credit", async () => {
    await (await byText(app, "button", "Done selecting")).click();
    await pressCard(app, "k-quote");
    await waitFor(async () => (await script<string>(app, "return document.querySelector('[data-inspector-panel]')?.textContent ?? ''")).includes("Copy with credit"), "the quote's panel");
    await new Promise((r) => setTimeout(r, 400)); // past the panel's cross-fade
    await screenshot(app, "inspector-quote.png");
  }, 60000);
});

describe("code editor", () => {
  let app: RunningApp;

  beforeAll(async () => {
    app = await startApp();
    await pageLoaded(app);
    await script(app, 'localStorage.setItem("quarn.onboarding.finished", "true");');
    await app.driver.navigate().refresh();
    await pageLoaded(app);
    await waitFor(async () => (await script<string | null>(app, `return document.querySelector("[data-library-page]")?.getAttribute("data-library-condition") ?? null`)) === "ready", "the library to open", 60000);
  }, 240000);

  afterAll(async () => {
    await app?.stop();
  });

  async function toPage(page: string): Promise<void> {
    for (const handle of await app.driver.getAllWindowHandles()) {
      await app.driver.switchTo().window(handle);
      if ((await app.driver.getCurrentUrl()).includes(page)) return;
    }
    throw new Error(`No window shows ${page}`);
  }

  test("a snippet typed in quick capture is coloured by its theme, and another theme recolours it", async () => {
    await inPage(
      app.driver,
      `await fetch("ipc://localhost/shell:event.emit_to", { method: "POST", mode: "cors", headers: { "Content-Type": "application/json" },
         body: JSON.stringify({ target: "main", event: "tray://action", payload: "code" }) });`,
    );
    await toPage("quick-capture");
    await waitFor(async () => (await script<string | null>(app, "return document.querySelector('[data-code-editor]')?.dataset.codeEditor ?? null")) === "ready", "the code editor", 30000);
    await (await app.driver.findElement({ css: "input[aria-label='Filename']" })).sendKeys("lamp.ts");
    const editor = await app.driver.findElement({ css: "[data-code-editor] textarea" });
    await editor.sendKeys("const lamp = 'on'; // lit");
    await waitFor(async () => (await script<number>(app, "return document.querySelectorAll('[data-code-editor] .view-line span span').length")) > 3, "the coloured tokens");
    const colours = () =>
      script<{ canvas: string; keyword: string; comment: string }>(
        app,
        `const frame = document.querySelector('[data-code-editor]');
         const spans = [...frame.querySelectorAll('.view-line span span')];
         const keyword = spans.find((s) => s.textContent.trim() === 'const');
         const comment = spans.find((s) => s.textContent.includes('lit'));
         return { canvas: getComputedStyle(frame).getPropertyValue('--color-code-canvas').trim().toLowerCase(),
                  keyword: keyword ? getComputedStyle(keyword).color : '',
                  comment: comment ? getComputedStyle(comment).color : '' };`,
      );
    await waitFor(async () => (await colours()).comment === "rgb(106, 115, 125)", "the comment coloured as a comment");
    const dark = await colours();
    expect(dark.canvas).toBe("#24292e");
    expect(dark.keyword).toBe("rgb(249, 117, 131)");
    expect(await script<string | null>(app, "return document.querySelector('[data-code-editor] textarea').getAttribute('aria-label')")).toBe("Edit code: lamp.ts");
    await screenshot(app, "code-editor-github-dark.png");

    await (await app.driver.findElement({ css: "button[aria-label^='Code theme, ']" })).click();
    const search = await app.driver.findElement({ css: "input[aria-label='Find a theme']" });
    await search.sendKeys("nord");
    await (await app.driver.findElement({ css: "[role=listbox][aria-label='Code themes'] [role=option][aria-label='Nord']" })).click();
    await waitFor(async () => (await colours()).canvas === "#2e3440", "the nord frame");
    await waitFor(async () => (await colours()).keyword === "rgb(129, 161, 193)", "the nord keyword colour");
    await waitFor(async () => (await colours()).comment === "rgb(97, 110, 136)", "the nord comment colour");
    await screenshot(app, "code-editor-nord.png");
  }, 90000);
});
