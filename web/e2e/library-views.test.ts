// The library views in the real application: one card of every kind in both themes, the list and
// the collection browser (screenshots under artifacts/); selection and bulk trash with its undo,
// the lanes closing up; the cards' arrival and their scatter around an opened item; and a library
// of 10,000 items written as folders and rebuilt once: the rendered cards stay bounded while
// scrolling to the end, the next page is asked for only within 1,200 points of the end, and each
// view key keeps its offset.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer, type Server } from "node:https";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { WebElement } from "selenium-webdriver";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { inPage, pageLoaded, retryUntil, type RunningApp, startApp, waitFor } from "./app";
import { kindGallery, manyItems, writeLibrary } from "./fixtures/library-items";
import { reloadWith } from "./library-pages";
import { pageAtRest, screenshot } from "./screens";

const script = <T>(app: RunningApp, body: string, ...args: unknown[]): Promise<T> => app.driver.executeScript(body, ...args) as Promise<T>;
const attribute = (app: RunningApp, selector: string, name: string) =>
  script<string | null>(app, "const e = document.querySelector(arguments[0]); return e ? e.getAttribute(arguments[1]) : null;", selector, name);

async function openFinished(app: RunningApp, settings: Record<string, string> = {}): Promise<void> {
  await pageLoaded(app);
  await reloadWith(app, settings, 200000);
}

const reload = (app: RunningApp, settings: Record<string, string>) => reloadWith(app, settings, 30000);

// Waits until every picture of the rendered cards has loaded (or failed) and the page is at
// rest: the cards' arrival ended and the pictures in view decoded.
async function picturesSettled(app: RunningApp): Promise<void> {
  await waitFor(
    async () => script<boolean>(app, "return [...document.querySelectorAll('[data-item-grid] img, [data-collection-browser] img')].every((img) => img.complete)"),
    "the pictures",
    30000,
  );
  await pageAtRest(app).catch((error) => console.warn(`⚠️ ${String(error)}`));
}

const cardCount = (app: RunningApp) => script<number>(app, "return document.querySelectorAll('[data-library-item-id]').length");

describe("one card of every kind", () => {
  let app: RunningApp;
  const gallery = kindGallery();
  gallery[16].record.collectionIds = ["c-trips"];
  gallery[0].record.collectionIds = ["c-trips", "c-home"];
  gallery[11].record.collectionIds = ["c-home"];

  beforeAll(async () => {
    app = await startApp((home) =>
      writeLibrary(home, gallery, [
        { id: "c-trips", name: "Trips" },
        { id: "c-home", name: "Home", description: "Things for the flat" },
        { id: "c-empty", name: "Someday" },
      ]),
    );
    await openFinished(app, { "quarn.appearance": JSON.stringify("light"), "quarn.inspector.open": "false" });
  }, 120000);

  afterAll(async () => {
    await app?.stop();
  });

  test("every kind has its card, the Markdown document shows its opening, and the grid in both themes", async () => {
    await waitFor(async () => (await cardCount(app)) === gallery.length, "every card", 20000);
    const kinds = await script<string[]>(app, "return [...document.querySelectorAll('[data-item-card]')].map((e) => e.getAttribute('data-kind'))");
    expect(new Set(kinds).size).toBe(18);
    const titles = await script<string[]>(app, "return [...document.querySelectorAll('[data-library-item-id]')].map((e) => e.getAttribute('aria-label'))");
    expect(titles).toContain('A field guide to "slow" software');
    await picturesSettled(app);
    await screenshot(app, "library-grid-light.png");
    // The opening is read once its card scrolls into view.
    expect(await attribute(app, "[data-markdown-opening]", "data-markdown-opening")).toBe("waiting");
    await script(app, "document.querySelector('[data-library-item-id=\"k-document\"]').scrollIntoView()");
    await waitFor(async () => (await attribute(app, "[data-markdown-opening]", "data-markdown-opening")) === "shown", "the Markdown opening", 10000);
    await picturesSettled(app);
    await screenshot(app, "library-grid-light-end.png");
    const opening = await script<string>(app, "return document.querySelector('[data-markdown-opening]').textContent");
    expect(opening).toContain("Garden plan");
    await reload(app, { "quarn.appearance": JSON.stringify("dark") });
    await waitFor(async () => (await cardCount(app)) === gallery.length, "every card", 20000);
    await picturesSettled(app);
    await screenshot(app, "library-grid-dark.png");
    // The rest of the kinds, further down.
    await script(app, "const g = document.querySelector('[data-item-grid]'); g.scrollTop = g.scrollHeight;");
    await new Promise((r) => setTimeout(r, 800));
    await picturesSettled(app);
    await screenshot(app, "library-grid-dark-end.png");
  }, 180000);

  test("the list layout and the collection browser", async () => {
    await reload(app, { "quarn.appearance": JSON.stringify("light"), "quarn.library.layout": JSON.stringify({ view: "list", grid: { cardsPerRow: 3, gap: 20 } }) });
    await waitFor(async () => (await attribute(app, "[data-item-grid]", "data-layout")) === "list", "the list");
    await picturesSettled(app);
    await screenshot(app, "library-list.png");
    await script(app, "location.hash = '#/library/collections'");
    await waitFor(async () => (await script<number>(app, "return document.querySelectorAll('[data-collection-cell]').length")) === 3, "the collections");
    await waitFor(async () => (await script<number>(app, "return document.querySelectorAll('[data-folder-drawing] img').length")) === 3, "the preview papers");
    const names = await script<string[]>(app, "return [...document.querySelectorAll('[data-collection-cell]')].map((e) => e.textContent)");
    expect(names.join(" ")).toContain("Trips");
    await picturesSettled(app);
    await screenshot(app, "library-collections.png");
  }, 180000);

  test("the keyboard selects the next card and Escape clears", async () => {
    await reload(app, { "quarn.library.layout": JSON.stringify({ view: "grid", grid: { cardsPerRow: 3, gap: 20 } }) });
    await script(app, "location.hash = '#/library/all'");
    await waitFor(async () => (await cardCount(app)) === gallery.length, "every card", 20000);
    const body = await app.driver.findElement({ css: "body" });
    await body.sendKeys("\uE014");
    await waitFor(async () => (await script<string | null>(app, "return document.activeElement?.getAttribute('data-library-item-id') ?? null")) === "k-image", "the first card focused");
    await app.driver.actions().sendKeys("\uE014").perform();
    await waitFor(async () => (await script<string | null>(app, "return document.activeElement?.getAttribute('data-library-item-id') ?? null")) === "k-article", "the second card focused");
    expect(await script<number>(app, "return document.querySelectorAll('[data-item-card][data-selected]').length")).toBe(1);
    await app.driver.actions().sendKeys("\uE00C").perform();
    await waitFor(async () => (await script<number>(app, "return document.querySelectorAll('[data-item-card][data-selected]').length")) === 0, "the selection cleared");
  }, 180000);
});

async function byText(app: RunningApp, selector: string, text: string): Promise<WebElement> {
  let found: WebElement | null = null;
  await waitFor(async () => {
    found = await script<WebElement | null>(app, "return [...document.querySelectorAll(arguments[0])].find((e) => e.textContent.trim() === arguments[1]) ?? null", selector, text);
    return found !== null;
  }, `${selector} "${text}"`);
  return found!;
}

const cardIds = (app: RunningApp) => script<string[]>(app, "return [...document.querySelectorAll('[data-library-item-id]')].map((e) => e.getAttribute('data-library-item-id'))");

// Each lane's cards, top to bottom: the space between two of them, and each lane's first top.
const laneSpacing = (app: RunningApp) =>
  script<{ gaps: number[]; firstTops: number[] }>(
    app,
    `const lanes = new Map();
     for (const e of document.querySelectorAll('[data-grid-item]')) {
       const r = e.getBoundingClientRect();
       const x = Math.round(r.left);
       if (!lanes.has(x)) lanes.set(x, []);
       lanes.get(x).push({ top: r.top, bottom: r.bottom });
     }
     const gaps = [];
     const firstTops = [];
     for (const cards of lanes.values()) {
       cards.sort((a, b) => a.top - b.top);
       firstTops.push(cards[0].top);
       for (let i = 1; i < cards.length; i += 1) gaps.push(cards[i].top - cards[i - 1].bottom);
     }
     return { gaps, firstTops };`,
  );

async function lanesPacked(app: RunningApp, what: string): Promise<void> {
  await waitFor(async () => {
    const { gaps, firstTops } = await laneSpacing(app);
    return gaps.every((gap) => Math.abs(gap - 20) < 1.5) && firstTops.every((top) => Math.abs(top - firstTops[0]) < 1.5);
  }, what, 20000).catch(async (error: Error) => {
    throw new Error(`${error.message}: ${JSON.stringify(await laneSpacing(app))}`);
  });
}

describe("selection and bulk trash", () => {
  let app: RunningApp;

  beforeAll(async () => {
    app = await startApp((home) => writeLibrary(home, manyItems(6)));
    await openFinished(app, { "quarn.inspector.open": "false" });
    await waitFor(async () => (await cardIds(app)).length === 6, "the cards", 20000);
  }, 240000);

  afterAll(async () => {
    await app?.stop();
  });

  test("two cards selected and moved to Trash leave no hole in their lanes; Undo brings them back", async () => {
    await lanesPacked(app, "the lanes packed at first");
    // "Select" in a card's menu starts selecting mode with that card; a click adds another.
    const first = await app.driver.findElement({ css: '[data-library-item-id="g-000002"]' });
    const menuShows = () => script<boolean>(app, "return [...document.querySelectorAll('[role=menuitem]')].some((e) => e.textContent.trim() === 'Select')");
    for (let attempt = 0; attempt < 3 && !(await menuShows()); attempt += 1) {
      await app.driver.actions().move({ origin: first }).pause(100).contextClick().perform();
      const deadline = Date.now() + 2000;
      while (Date.now() < deadline && !(await menuShows())) await new Promise((r) => setTimeout(r, 100));
    }
    await (await byText(app, "[role=menuitem]", "Select")).click();
    await waitFor(async () => (await attribute(app, "[data-library-views]", "data-selecting")) === "true", "selecting mode");
    await (await app.driver.findElement({ css: '[data-library-item-id="g-000004"]' })).click();
    await waitFor(async () => (await script<string>(app, "return document.querySelector('[data-selected-count]').textContent.trim()")) === "2 selected", "2 selected");
    await (await byText(app, "button", "Move to Trash")).click();
    await byText(app, "[role=alertdialog] h2, [role=dialog] h2", "Move 2 items to Trash?");
    await (await byText(app, "[role=alertdialog] button, [role=dialog] button", "Move to Trash")).click();
    await waitFor(async () => {
      const ids = await cardIds(app);
      return ids.length === 4 && !ids.includes("g-000002") && !ids.includes("g-000004");
    }, "the trashed cards to leave", 20000);
    await waitFor(async () => (await attribute(app, "[data-library-views]", "data-selecting")) === null, "selecting mode to end");
    await lanesPacked(app, "the lanes to close up");
    await byText(app, "[data-sonner-toast] button", "Undo");
    await screenshot(app, "library-bulk-trash-toast.png");
    // The toast may have been drawn anew meanwhile: the button is found again as it is clicked.
    const clicked = await script<boolean>(
      app,
      "const undo = [...document.querySelectorAll('[data-sonner-toast] button')].find((e) => e.textContent.trim() === 'Undo'); undo?.click(); return Boolean(undo);",
    );
    expect(clicked).toBe(true);
    await waitFor(async () => (await cardIds(app)).length === 6, "the cards to come back", 20000);
    expect(await cardIds(app)).toEqual(expect.arrayContaining(["g-000002", "g-000004"]));
    await lanesPacked(app, "the lanes packed after undo");
  }, 120000);

  // The opacity of each rendered card's moving layer, by item id.
  const opacities = () =>
    script<Record<string, number>>(
      app,
      "return Object.fromEntries([...document.querySelectorAll('[data-grid-item]')].map((e) => [e.dataset.gridItem, Number(getComputedStyle(e.firstElementChild).opacity)]))",
    );

  test("cards arrive after the list changes", async () => {
    // From an empty view back to all: how each card's moving layer starts, as it is inserted.
    await script(app, "location.hash = '#/library/favorites'");
    await waitFor(async () => (await script<boolean>(app, "return document.querySelector('[data-empty-state]') !== null")), "the empty favorites");
    const starts = await inPage<{ opacity: string; transform: string; filter: string }[]>(
      app.driver,
      `const starts = [];
       const observer = new MutationObserver((records) => {
         for (const record of records)
           for (const node of record.addedNodes) {
             if (!(node instanceof HTMLElement)) continue;
             for (const card of [node, ...node.querySelectorAll('[data-grid-item]')]) {
               if (!card.matches('[data-grid-item]')) continue;
               const layer = card.firstElementChild;
               starts.push({ opacity: layer.style.opacity, transform: layer.style.transform, filter: layer.style.filter });
             }
           }
       });
       observer.observe(document.body, { childList: true, subtree: true });
       location.hash = '#/library/all';
       return await new Promise((resolve) => setTimeout(() => { observer.disconnect(); resolve(starts); }, 3000));`,
    );
    expect(starts.length).toBe(6);
    for (const start of starts) {
      expect(Number(start.opacity)).toBeLessThan(0.05);
      expect(start.transform).toContain("translateY(10px)");
      expect(start.transform).toContain("scale(0.96)");
      expect(start.filter).toBe("blur(6px)");
    }
    await waitFor(async () => Object.values(await opacities()).every((value) => value === 1), "the cards at rest");
    expect(await cardIds(app)).toHaveLength(6);
  }, 60000);

  test("opening an item scatters the other cards and hides it; closing gathers them back", async () => {
    await waitFor(async () => Object.values(await opacities()).every((value) => value === 1), "the cards at rest");
    await retryUntil(
      async () => app.driver.actions().doubleClick(await app.driver.findElement({ css: '[data-library-item-id="g-000003"]' })).perform(),
      async () => (await script<string>(app, "return location.hash")).endsWith("/items/g-000003"),
      "the item's path",
    );
    await new Promise((r) => setTimeout(r, 150));
    await screenshot(app, "library-grid-scatter.png");
    await waitFor(async () => Object.values(await opacities()).every((value) => value === 0), "every card hidden", 10000);
    const moved = await script<Record<string, string>>(
      app,
      "return Object.fromEntries([...document.querySelectorAll('[data-grid-item]')].map((e) => [e.dataset.gridItem, getComputedStyle(e.firstElementChild).transform]))",
    );
    // The opened card stays in place; the others moved away.
    expect(moved["g-000003"]).toMatch(/^(none|matrix\(1, 0, 0, 1, 0, 0\))$/);
    for (const [id, transform] of Object.entries(moved)) if (id !== "g-000003") expect(transform).not.toMatch(/^(none|matrix\(1, 0, 0, 1, 0, 0\))$/);
    await script(app, "history.back()");
    await waitFor(async () => !(await script<string>(app, "return location.hash")).includes("/items/"), "the item page closed");
    await waitFor(async () => Object.values(await opacities()).every((value) => value === 1), "every card back", 10000);
    await lanesPacked(app, "the lanes in place again");
  }, 60000);
});

// A stand-in picture server over HTTPS on 127.0.0.1 (cards admit only https: pictures), with a
// certificate made for the run; the session accepts it through the WebDriver capability.
describe("remote pictures", () => {
  let app: RunningApp;
  let server: Server;
  let folder: string;
  const requests: { path: string; headers: Record<string, string | string[] | undefined> }[] = [];

  beforeAll(async () => {
    folder = mkdtempSync(join(tmpdir(), "quarn-pictures-"));
    execFileSync("openssl", ["req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", join(folder, "key.pem"), "-out", join(folder, "cert.pem"), "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"], { stdio: "ignore" });
    execFileSync("convert", ["-size", "640x360", "gradient:#a8dadc-#457b9d", join(folder, "cover.png")]);
    const picture = readFileSync(join(folder, "cover.png"));
    server = createServer({ key: readFileSync(join(folder, "key.pem")), cert: readFileSync(join(folder, "cert.pem")) }, (request, response) => {
      requests.push({ path: request.url ?? "", headers: request.headers });
      if (request.url?.startsWith("/cover.png")) response.writeHead(200, { "Content-Type": "image/png" }).end(picture);
      else response.writeHead(404).end();
    });
    await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
    const { port } = server.address() as AddressInfo;
    const [link] = manyItems(1);
    link.record = {
      ...link.record,
      id: "r-link",
      title: "A page with a remote picture",
      content: { kind: "link", url: "https://pictures.example/page", image: `https://127.0.0.1:${port}/cover.png`, siteName: "Pictures" } as never,
    };
    app = await startApp((home) => writeLibrary(home, [link]), { capabilities: { acceptInsecureCerts: true } });
    await openFinished(app, { "quarn.inspector.open": "false" });
  }, 240000);

  afterAll(async () => {
    await app?.stop();
    server?.close();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  test("a card's remote picture is asked for without a Referer", async () => {
    await waitFor(async () => (await cardIds(app)).includes("r-link"), "the card", 20000);
    await waitFor(async () => requests.some((entry) => entry.path.startsWith("/cover.png")), "the picture request", 20000);
    await waitFor(async () => script<boolean>(app, "const img = document.querySelector('[data-item-grid] img'); return Boolean(img && img.complete && img.naturalWidth > 0)"), "the picture shown", 10000);
    for (const entry of requests) expect(entry.headers.referer).toBeUndefined();
    expect(await script<string>(app, "return document.querySelector('[data-item-grid] img').referrerPolicy")).toBe("no-referrer");
  }, 60000);
});

describe("10,000 items", () => {
  let app: RunningApp;
  const total = 10_000;

  beforeAll(async () => {
    // The long scroll draws with the CPU: under Xvfb WebKit's GPU path runs on Mesa's software
    // rasterizer, whose worker has crashed the web process in such scrolls.
    app = await startApp((home) => writeLibrary(home, manyItems(total)), { env: { WEBKIT_SKIA_ENABLE_CPU_RENDERING: "1" } });
    await openFinished(app, { "quarn.inspector.open": "false" });
    await waitFor(async () => (await attribute(app, "[data-library-page]", "data-library-items")) === String(total), "the rebuilt library", 120000);
  }, 360000);

  afterAll(async () => {
    await app?.stop();
  });

  const grid = () =>
    script<{ top: number; height: number; scrollHeight: number; loaded: number; rendered: number; inDom: number }>(
      app,
      `const g = document.querySelector('[data-item-grid]');
       return { top: g.scrollTop, height: g.clientHeight, scrollHeight: g.scrollHeight, loaded: Number(g.dataset.loadedItems),
         rendered: Number(g.dataset.renderedCards), inDom: g.querySelectorAll('[data-item-card]').length };`,
    );

  // The distance from the viewport's bottom to the paging marker, which is what the grid watches.
  const distanceToEnd = () =>
    script<number>(
      app,
      "const g = document.querySelector('[data-item-grid]'); const m = g.querySelector('[data-paging-marker]'); return m.offsetTop - g.scrollTop - g.clientHeight;",
    );

  // Waits until the scroll area stops changing: the cards rendered so far are measured.
  async function heightsSettled(): Promise<void> {
    let last = "";
    let same = 0;
    for (let round = 0; round < 150 && same < 2; round += 1) {
      // Two frames: the observer has reported what the last frame drew and the grid has laid it out.
      await inPage(app.driver, "await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));");
      await new Promise((r) => setTimeout(r, 150));
      const { scrollHeight, rendered } = await grid();
      const now = `${scrollHeight}/${rendered}/${await distanceToEnd()}`;
      same = now === last ? same + 1 : 0;
      last = now;
    }
  }

  // Cards are placed by an estimated height until measured, and measured cards are shorter: when a
  // step brings a row of cards into the rendered range, the end can come nearer by some 300 points.
  // The scroll walks down by a quarter of what is left at a time, letting the heights settle after
  // each step, and stops 1,600 points from the end, so that no step brings it inside the margin.
  async function placeEndAt(distance: number): Promise<void> {
    for (let step = 0; step < 300; step += 1) {
      const left = (await distanceToEnd()) - distance;
      if (Math.abs(left) <= 4) return;
      await script(app, "document.querySelector('[data-item-grid]').scrollTop += arguments[0];", left > 0 ? Math.max(1, Math.min(120, Math.floor(left / 4))) : left);
      await heightsSettled();
    }
    throw new Error(`the end did not settle at ${distance} points`);
  }

  test("paging starts only within 1,200 points of the end", async () => {
    await waitFor(async () => (await grid()).loaded === 40, "the first page", 20000);
    await heightsSettled();
    await placeEndAt(1600);
    await new Promise((r) => setTimeout(r, 800));
    expect((await grid()).loaded).toBe(40);
    expect(await distanceToEnd()).toBeGreaterThan(1200);
    await script(app, "document.querySelector('[data-item-grid]').scrollTop += arguments[0];", (await distanceToEnd()) - 1000);
    await waitFor(async () => (await grid()).loaded > 40, "the next page", 30000);
  }, 300000);

  test("the rendered cards stay bounded while scrolling to the end", async () => {
    let most = 0;
    // 250 pages of 40; generous for a busy machine.
    const deadline = Date.now() + 540_000;
    for (;;) {
      await script(app, "const g = document.querySelector('[data-item-grid]'); g.scrollTop = g.scrollHeight;");
      await new Promise((r) => setTimeout(r, 120));
      // Cards that left the range go at once, which still takes the next frame: count after it.
      const inDom = await inPage<number>(
        app.driver,
        `await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
         return document.querySelectorAll('[data-item-grid] [data-item-card]').length;`,
      );
      const state = await grid();
      most = Math.max(most, inDom);
      if (state.loaded >= total) break;
      if (Date.now() > deadline) throw new Error(`only ${state.loaded} items loaded`);
    }
    await script(app, "const g = document.querySelector('[data-item-grid]'); g.scrollTop = g.scrollHeight;");
    await waitFor(async () => (await script<boolean>(app, "return document.querySelector('[data-library-item-id=\"g-009999\"]') !== null")), "the last card");
    const end = await grid();
    expect(end.loaded).toBe(total);
    expect(most).toBeLessThanOrEqual(80);
    expect(end.inDom).toBeGreaterThan(0);
  }, 600000);

  test("each view key keeps its scroll offset", async () => {
    await script(app, "const g = document.querySelector('[data-item-grid]'); g.scrollTop = 6000;");
    await new Promise((r) => setTimeout(r, 400));
    const kept = (await grid()).top;
    expect(kept).toBeGreaterThan(5000);
    await script(app, "location.hash = '#/library/favorites'");
    await waitFor(async () => (await attribute(app, "[data-library-page]", "data-view")) === "favorites", "favorites");
    await new Promise((r) => setTimeout(r, 600));
    await script(app, "location.hash = '#/library/all'");
    await waitFor(async () => (await attribute(app, "[data-library-page]", "data-view")) === "all", "all again");
    await waitFor(async () => Math.abs((await grid()).top - kept) < 2, "the offset restored", 10000);
  }, 180000);
});
