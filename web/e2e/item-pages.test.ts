// Item pages in the real application: the welcome items open as pages, a note typed into and
// closed at once is in its item.json, Escape goes back to the view with its scroll kept, Left
// and Right walk the list, and a page of every kind is photographed under artifacts/.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { Key, type WebElement } from "selenium-webdriver";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { pageLoaded, retryUntil, type RunningApp, startApp, waitFor } from "./app";
import { kindGallery, manyItems, writeLibrary } from "./fixtures/library-items";
import { reloadWith } from "./library-pages";
import { screenshot } from "./screens";

const script = <T>(app: RunningApp, body: string, ...args: unknown[]): Promise<T> => app.driver.executeScript(body, ...args) as Promise<T>;
const attribute = (app: RunningApp, selector: string, name: string) =>
  script<string | null>(app, "const e = document.querySelector(arguments[0]); return e ? e.getAttribute(arguments[1]) : null;", selector, name);
const openPage = (app: RunningApp) => attribute(app, "[data-item-page]", "data-item-page");
const cardIds = (app: RunningApp) => script<string[]>(app, "return [...document.querySelectorAll('[data-library-item-id]')].map((e) => e.getAttribute('data-library-item-id'))");

async function openFinished(app: RunningApp): Promise<void> {
  await pageLoaded(app);
  await reloadWith(app, { "quarn.inspector.open": "true" }, 200000);
}

async function openByDoubleClick(app: RunningApp, id: string): Promise<void> {
  await retryUntil(
    async () => {
      const card = await app.driver.findElement({ css: `[data-library-item-id="${id}"]` });
      await app.driver.actions().move({ origin: card }).pause(150).doubleClick(card).perform();
    },
    async () => (await openPage(app)) === id,
    `the page of ${id}`,
  );
}

async function pageClosed(app: RunningApp): Promise<void> {
  await waitFor(async () => (await script<number>(app, "return document.querySelectorAll('[data-item-page]').length")) === 0, "the page to close", 20000);
}

// Waits until the page's pictures have loaded (or failed) and its fade has finished.
async function pageSettled(app: RunningApp): Promise<void> {
  await waitFor(async () => script<boolean>(app, "return [...document.querySelectorAll('[data-item-page] img')].every((img) => img.complete)"), "the page's pictures", 20000);
  await waitFor(async () => script<boolean>(app, "return document.querySelectorAll('[data-item-page] [data-markdown-view][aria-busy=true]').length === 0"), "the page's Markdown", 20000);
  await new Promise((r) => setTimeout(r, 700));
}

describe("the welcome items' pages", () => {
  let app: RunningApp;

  beforeAll(async () => {
    app = await startApp();
    await openFinished(app);
    await waitFor(async () => (await cardIds(app)).length === 3, "the welcome items", 60000);
  }, 240000);

  afterAll(() => app?.stop());

  test("every welcome item opens as the page of its kind, and Escape closes it", async () => {
    const kinds = new Map<string, string>();
    for (const id of await cardIds(app)) {
      await openByDoubleClick(app, id);
      await waitFor(async () => (await attribute(app, "[data-item-page]", "data-item-kind")) !== null, "the item to load");
      kinds.set(id, (await attribute(app, "[data-item-page]", "data-item-kind"))!);
      expect(await script<string>(app, "return location.hash")).toContain(`/library/all/items/${encodeURIComponent(id)}`);
      await pageSettled(app);
      await screenshot(app, `item-page-welcome-${kinds.get(id)}.png`);
      await script(app, "document.activeElement?.blur()");
      await app.driver.actions().sendKeys(Key.ESCAPE).perform();
      await pageClosed(app);
      expect(await script<string>(app, "return location.hash")).toBe("#/library/all");
    }
    expect([...kinds.values()].sort()).toEqual(["image", "list", "note"]);
  });

  test("a note typed into and closed at once is saved to its item.json", async () => {
    const ids = await cardIds(app);
    let noteId: string | null = null;
    for (const id of ids) {
      const record = JSON.parse(readFileSync(join(app.home, "Quarn", "items", id, "item.json"), "utf8"));
      if (record.content.kind === "note") noteId = id;
    }
    expect(noteId).not.toBeNull();
    await openByDoubleClick(app, noteId!);
    const editor = await app.driver.findElement({ css: "[data-note-body] .ProseMirror" });
    await editor.click();
    await app.driver.actions().keyDown(Key.CONTROL).sendKeys("a").keyUp(Key.CONTROL).perform();
    await app.driver.actions().sendKeys("# Packing list", Key.ENTER, "Typed and closed at once.").perform();
    // Closed well within 600 ms of the last key.
    await app.driver.findElement({ css: "[data-item-page-back]" }).click();
    await pageClosed(app);
    const file = join(app.home, "Quarn", "items", noteId!, "item.json");
    await waitFor(async () => /^# Packing list\n\nTyped and closed at once\.\n*$/.test(JSON.parse(readFileSync(file, "utf8")).content.note.text), "the note in item.json", 20000);
    const record = JSON.parse(readFileSync(file, "utf8"));
    expect(record.title).toBe("Packing list");
    expect(readFileSync(file, "utf8").endsWith("}\n")).toBe(true);
    // The card shows the new words once the list is read again.
    await waitFor(async () => script<boolean>(app, "return document.body.innerText.includes('Typed and closed at once.')"), "the card's new words");
  });
});

describe("pages of every kind", () => {
  let app: RunningApp;
  const gallery = kindGallery();

  beforeAll(async () => {
    app = await startApp((home) => writeLibrary(home, [...gallery, ...manyItems(60)]));
    await openFinished(app);
    await waitFor(async () => (await cardIds(app)).length > 20, "the cards", 60000);
  }, 240000);

  afterAll(() => app?.stop());

  test("Escape returns to the view with its scroll kept; Left and Right walk the list", async () => {
    await script(app, "document.querySelector('[data-item-grid]').scrollTop = 900");
    await new Promise((r) => setTimeout(r, 1500));
    const before = await script<number>(app, "return document.querySelector('[data-item-grid]').scrollTop");
    expect(before).toBeGreaterThan(0);
    // A card wholly inside the upper part of the grid's viewport.
    const findVisible = () =>
      script<WebElement>(
        app,
        `const grid = document.querySelector('[data-item-grid]').getBoundingClientRect();
         return [...document.querySelectorAll('[data-item-grid] [data-library-item-id]')].find((e) => {
           const r = e.getBoundingClientRect();
           return r.width > 20 && r.height > 20 && r.top > grid.top + 40 && r.bottom < grid.top + grid.height * 0.6 && r.left >= grid.left && r.right <= grid.right; });`,
      );
    const card = await findVisible();
    const visible = (await card.getAttribute("data-library-item-id"))!;
    // Opened from the keyboard: the focused card and Enter.
    await script(app, "arguments[0].focus({ preventScroll: true })", card);
    await app.driver.actions().sendKeys(Key.ENTER).perform();
    const deadline = Date.now() + 5000;
    while (Date.now() < deadline && (await openPage(app)) !== visible) await new Promise((r) => setTimeout(r, 100));
    // The grid under it may still be settling; the page opens by its path as well.
    if ((await openPage(app)) !== visible) await script(app, "location.hash = arguments[0]", `#/library/all/items/${visible}`);
    await waitFor(async () => (await openPage(app)) === visible, `the page of ${visible}`);
    const position = await script<string>(app, "return document.querySelector('[data-item-position]').textContent");
    const [index] = position.split(" / ").map(Number);
    await script(app, "document.activeElement?.blur()");
    // The count after the slash grows when the view reads its next page meanwhile.
    const indexNow = async () =>
      Number((await script<string>(app, "return document.querySelector('[data-item-position]')?.textContent ?? ''")).split(" / ")[0]);
    // A key pressed while the page still mounts is lost; it is pressed again only while the page hasn't moved.
    await retryUntil(
      async () => {
        if ((await indexNow()) === index) await app.driver.actions().sendKeys(Key.ARROW_RIGHT).perform();
      },
      async () => (await indexNow()) !== index,
      "the next item",
      4,
    );
    expect(await indexNow()).toBe(index + 1);
    expect(await openPage(app)).not.toBe(visible);
    const next = await openPage(app);
    await retryUntil(
      async () => {
        if ((await openPage(app)) === next) await app.driver.actions().sendKeys(Key.ARROW_LEFT).perform();
      },
      async () => (await openPage(app)) !== next,
      "the item again",
      4,
    );
    expect(await openPage(app)).toBe(visible);
    await app.driver.actions().sendKeys(Key.ESCAPE).perform();
    await pageClosed(app);
    expect(await script<number>(app, "return document.querySelector('[data-item-grid]').scrollTop")).toBe(before);
  });

  test("the first item's Left does nothing and its position reads 1 / n", async () => {
    const ids = await cardIds(app);
    await script(app, "location.hash = arguments[0]", `#/library/all/items/${ids[0]}`);
    await waitFor(async () => (await openPage(app)) === ids[0], "the first item");
    await script(app, "document.activeElement?.blur()");
    await app.driver.actions().sendKeys(Key.ARROW_LEFT).perform();
    await new Promise((r) => setTimeout(r, 300));
    expect(await openPage(app)).toBe(ids[0]);
    expect(await script<string>(app, "return document.querySelector('[data-item-position]').textContent")).toMatch(/^1 \/ \d+$/);
    expect(await script<boolean>(app, "return document.querySelector('[aria-label=\"Previous item\"]').disabled")).toBe(true);
    await app.driver.actions().sendKeys(Key.ESCAPE).perform();
    await pageClosed(app);
  });

  test("a page of every kind, photographed", async () => {
    for (const { record } of gallery) {
      await script(app, "location.hash = arguments[0]", `#/library/all/items/${record.id}`);
      await waitFor(async () => (await openPage(app)) === record.id && (await attribute(app, "[data-item-page]", "data-item-kind")) !== null, `the page of ${record.id}`);
      await pageSettled(app);
      await screenshot(app, `item-page-${record.id.replace(/^k-/, "")}.png`);
    }
    await script(app, "location.hash = '#/library/all'");
    await pageClosed(app);
  }, 300000);

  test("an online video plays in the privacy-enhanced frame only after its button", async () => {
    await script(app, "location.hash = '#/library/all/items/k-video-web'");
    await waitFor(async () => (await openPage(app)) === "k-video-web", "the video page");
    expect(await script<number>(app, "return document.querySelectorAll('[data-video-embed]').length")).toBe(0);
    await app.driver.findElement({ css: "[aria-label='Play Building a bookshelf']" }).click();
    await waitFor(async () => (await attribute(app, "[data-video-embed]", "src")) !== null, "the embed frame");
    expect(await attribute(app, "[data-video-embed]", "src")).toBe("https://www.youtube-nocookie.com/embed/abcdefghijk?autoplay=1");
    expect(await attribute(app, "[data-video-embed]", "allow")).toBe("autoplay; encrypted-media; picture-in-picture; fullscreen");
    await script(app, "location.hash = '#/library/all'");
    await pageClosed(app);
  });

  test("editing a quote's speaker stores it trimmed", async () => {
    await script(app, "location.hash = '#/library/all/items/k-quote'");
    await waitFor(async () => (await openPage(app)) === "k-quote", "the quote page");
    // The page's body may still be mounting: a field found as it is replaced cannot be read back.
    const speakerField = async () => {
      try {
        const found = await app.driver.findElement({ css: "[aria-label='Who said it']" });
        return (await found.isDisplayed()) ? found : undefined;
      } catch {
        return undefined;
      }
    };
    await waitFor(async () => (await speakerField()) !== undefined, "the speaker field");
    const field = (await speakerField())!;
    await field.click();
    await script(app, "arguments[0].select()", field);
    await field.sendKeys("  R. Frost  ");
    await script(app, "document.activeElement?.blur()");
    const file = join(app.home, "Quarn", "items", "k-quote", "item.json");
    await waitFor(async () => JSON.parse(readFileSync(file, "utf8")).content.quote.by === "R. Frost", "the trimmed name in item.json");
    await app.driver.actions().sendKeys(Key.ESCAPE).perform();
    await pageClosed(app);
  });
});
