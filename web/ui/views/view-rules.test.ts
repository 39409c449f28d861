import { afterEach, describe, expect, test, vi } from "vitest";
import { EMPTY_OVERVIEW } from "../../library/search/library-counts";
import { collectionSections, deleteCollectionText, relativeDate, sortCollections } from "./collection-browser";
import { addSavedColour, markCollectionUsed, removeSavedColour, togglePinned, DEFAULT_COLLECTION_SETTINGS } from "./collection-settings";
import { bodyKeyAction } from "./keyboard-selection";
import { createMarkdownOpenings, OPENING_UNREADABLE } from "./markdown-opening";
import { isNearEnd, layoutMasonry, renderRange } from "./masonry-layout";
import { warmUpAddresses } from "./picture-warm-up";
import { createSelectionStore } from "./selection-store";
import { emptyState, gridColumnCount, inboxOrder, isAllSelected, itemCountText, loadingBlockHeights, scrollKey, viewCount, viewCountText, viewDescription } from "./view-rules";

const overview = { ...EMPTY_OVERVIEW, total: 1200, inbox: 7, xBookmarks: 3, collectionCounts: { c1: 12 } };

describe("counts", () => {
  test.each([
    [{ view: "all", isFiltering: false }, { count: 1200, partial: false }],
    [{ view: "inbox", isFiltering: false }, { count: 7, partial: false }],
    [{ view: "x-bookmarks", isFiltering: false }, { count: 3, partial: false }],
    [{ view: "collection:c1", collectionId: "c1", isFiltering: false }, { count: 12, partial: false }],
    [{ view: "all", isFiltering: true }, { count: 41, partial: true }],
    [{ view: "favorites", isFiltering: false }, { count: 41, partial: true }],
    [{ view: "collections", isFiltering: false, collectionCount: 5 }, { count: 5, partial: false }],
  ])("%o counts %o", (input, expected) => {
    expect(viewCount({ overview, loaded: 41, hasMore: true, ...input })).toEqual(expected);
  });

  test("a partial count shows a plus, and 41 selected of 41+ are not all, 42 are", () => {
    const partial = { count: 41, partial: true };
    expect(viewCountText(partial, "en")).toBe("41+");
    expect(viewCountText({ count: 1200, partial: false }, "en")).toBe("1,200");
    expect(isAllSelected(41, partial)).toBe(false);
    expect(isAllSelected(42, partial)).toBe(true);
    expect(isAllSelected(41, { count: 41, partial: false })).toBe(true);
    expect(isAllSelected(0, { count: 0, partial: false })).toBe(false);
  });
});

test.each([
  [500, 3, 20, 3],
  [300, 3, 20, 2],
  [100, 3, 20, 1],
  [2000, 5, 12, 5],
  [2000, 2, 12, 2],
])("a content width of %d with %d per row and gap %d gives %d columns", (width, perRow, gap, columns) => {
  expect(gridColumnCount(width, gap, perRow)).toBe(columns);
});

test("scroll keys, descriptions, empty states and loading blocks", () => {
  expect(scrollKey("all", "cat", [], "grid")).toBe('["all","cat",[],"grid"]');
  expect(viewDescription("inbox")).toBe("Items you haven’t added to a collection yet.");
  expect(viewDescription("collection:x", { description: "Mine" })).toBe("Mine");
  expect(viewDescription("archive")).toBe("");
  expect(emptyState("trash", true).title).toBe("Nothing matches that search.");
  expect(emptyState("all", false)).toMatchObject({ button: "Add your first item", action: "capture" });
  expect(emptyState("favorites", false).title).toBe("Nothing here yet.");
  expect(loadingBlockHeights(2)).toEqual([
    [248, 336, 208, 292],
    [292, 372, 236, 316],
  ]);
  expect(itemCountText(0)).toBe("Empty");
  expect(itemCountText(1)).toBe("1 item");
  expect(itemCountText(2)).toBe("2 items");
  expect(inboxOrder([{ id: "a" }, { id: "b" }, { id: "c" }], [{ id: "c" }]).map((item) => item.id)).toEqual(["c", "a", "b"]);
});

describe("masonry", () => {
  test("each item goes to the shortest lane, with estimates until measured", () => {
    const heights: Record<string, number> = { a: 100, b: 300, c: 50 };
    const layout = layoutMasonry(["a", "b", "c", "d", "e"], (id) => heights[id], { lanes: 2, gap: 10, estimatedHeight: 320 });
    expect([...layout.lane]).toEqual([0, 1, 0, 0, 1]);
    expect([...layout.top]).toEqual([0, 0, 110, 170, 310]);
    expect(layout.totalHeight).toBe(630);
  });

  test("the rendered range is the visible items and 15 on each side", () => {
    const ids = Array.from({ length: 10_000 }, (_, index) => `i${index}`);
    const layout = layoutMasonry(ids, () => undefined, { lanes: 3, gap: 20, estimatedHeight: 320 });
    // Rows of 340; a viewport of 1,000 from row 100 meets rows 100 to 102 (row 99 ends in the gap above).
    const range = renderRange(layout, 100 * 340, 1000);
    expect(range).toEqual({ start: 300 - 15, end: 308 + 1 + 15 });
    expect(range.end - range.start).toBeLessThan(60);
    expect(renderRange(layout, layout.totalHeight - 500, 1000).end).toBe(10_000);
    expect(renderRange(layoutMasonry([], () => undefined, { lanes: 3, gap: 20, estimatedHeight: 320 }), 0, 1000)).toEqual({ start: 0, end: 0 });
  });

  test("paging starts within 1,200 points of the end", () => {
    expect(isNearEnd(5000, 2800, 1000)).toBe(true);
    expect(isNearEnd(5000, 2799, 1000)).toBe(false);
  });
});

describe("selection", () => {
  test("select, toggle, replace and clear, with listeners told after each change", () => {
    const store = createSelectionStore();
    const told: string[][] = [];
    store.subscribe(() => told.push([...store.read().ids]));
    store.clear();
    store.select("a");
    store.toggle("b");
    store.toggle("a");
    store.replace(["x", "y", "x"]);
    store.clear();
    expect(told).toEqual([["a"], ["a", "b"], ["b"], ["x", "y"], []]);
    const many = Array.from({ length: 100_000 }, (_, index) => String(index));
    store.replace(many);
    expect(store.read().has("99999")).toBe(true);
    expect(store.read().size).toBe(100_000);
  });

  test.each([
    ["ArrowRight", [], 0],
    ["ArrowRight", ["b"], 2],
    ["ArrowLeft", ["b"], 0],
    ["ArrowRight", ["c"], 2],
    ["ArrowLeft", ["gone"], 0],
  ])("%s with %o selected selects index %d", (key, selected, index) => {
    const event = { key, defaultPrevented: false, metaKey: false, ctrlKey: false, altKey: false, target: null };
    expect(bodyKeyAction(event, { itemPageOpen: false, selecting: false, view: "all" }, ["a", "b", "c"], selected)).toEqual({ type: "select", index });
  });

  test("keys are ignored with modifiers, in fields and menus, while selecting and in collections", () => {
    const base = { key: "ArrowRight", defaultPrevented: false, metaKey: false, ctrlKey: false, altKey: false, target: null };
    const context = { itemPageOpen: false, selecting: false, view: "all" };
    const field = { closest: (selector: string) => (selector.includes("input") ? {} : null) };
    expect(bodyKeyAction({ ...base, ctrlKey: true }, context, ["a"], [])).toBeNull();
    expect(bodyKeyAction({ ...base, target: field as unknown as EventTarget }, context, ["a"], [])).toBeNull();
    expect(bodyKeyAction(base, { ...context, selecting: true }, ["a"], [])).toBeNull();
    expect(bodyKeyAction(base, { ...context, view: "collections" }, ["a"], [])).toBeNull();
    expect(bodyKeyAction({ ...base, key: "Escape" }, context, ["a"], ["a"])).toEqual({ type: "clear" });
    expect(bodyKeyAction({ ...base, key: "Escape" }, context, ["a"], [])).toBeNull();
  });
});

describe("collections", () => {
  const collections = [
    { id: "1", name: "école" },
    { id: "2", name: "Apples" },
    { id: "3", name: "Zebra" },
    { id: "4", name: "ecole b" },
  ];
  const facts = { counts: { "1": 2, "2": 9, "3": 1 }, activity: { "1": 30, "2": 10, "3": 20 } };

  test("orders by name ignoring case and accents, by size and by activity", () => {
    expect(sortCollections(collections, "name", facts).map((c) => c.name)).toEqual(["Apples", "école", "ecole b", "Zebra"]);
    expect(sortCollections(collections, "size", facts).map((c) => c.id)).toEqual(["2", "1", "3", "4"]);
    expect(sortCollections(collections, "recent", facts).map((c) => c.id)).toEqual(["1", "3", "2", "4"]);
  });

  test("sections: pinned first, or one filtered section while searching", () => {
    expect(collectionSections(collections, "", [])).toEqual([{ collections }]);
    expect(collectionSections(collections, "", ["3", "gone"])).toEqual([
      { title: "Pinned", collections: [collections[2]] },
      { title: "All collections", collections: [collections[0], collections[1], collections[3]] },
    ]);
    expect(collectionSections(collections, " ZEB ", ["3"])).toEqual([{ collections: [collections[2]] }]);
  });

  test("recent and pinned lists, saved colours", () => {
    let settings = DEFAULT_COLLECTION_SETTINGS;
    for (let index = 0; index < 14; index += 1) settings = markCollectionUsed(settings, `c${index}`);
    settings = markCollectionUsed(settings, "c5");
    expect(settings.recent).toHaveLength(12);
    expect(settings.recent.slice(0, 2)).toEqual(["c5", "c13"]);
    expect(togglePinned(togglePinned(settings, "a"), "a").pinned).toEqual([]);
    let colours = Array.from({ length: 24 }, (_, index) => ({ hex: `#0000${index.toString(16).padStart(2, "0")}`, label: String(index) }));
    colours = addSavedColour(colours, { hex: "#00000A", label: "new" });
    expect(colours).toHaveLength(24);
    expect(colours[0]).toEqual({ hex: "#00000A", label: "new" });
    expect(colours.filter((colour) => colour.hex.toLowerCase() === "#00000a")).toHaveLength(1);
    colours = addSavedColour(colours, { hex: "#ffffff", label: "white" });
    expect(colours).toHaveLength(24);
    expect(colours.at(-1)?.label).toBe("22");
    expect(removeSavedColour(colours, "#FFFFFF").some((colour) => colour.hex === "#ffffff")).toBe(false);
  });

  test("relative dates and delete texts", () => {
    const now = new Date(2025, 5, 10, 12);
    expect(relativeDate(new Date(2025, 5, 10, 1), now)).toBe("today");
    expect(relativeDate(new Date(2025, 5, 9, 23), now)).toBe("yesterday");
    expect(relativeDate(new Date(2025, 5, 4), now)).toBe("6 days ago");
    expect(relativeDate(new Date(2025, 5, 3), now)).toBe("Jun 3");
    expect(relativeDate(new Date(2024, 11, 30), now)).toBe("Dec 30, 2024");
    expect([0, 1, 4].map(deleteCollectionText)).toEqual([
      "The collection goes. Nothing else changes.",
      "The collection goes. Its item stays in your library.",
      "The collection goes. Its 4 items stay in your library.",
    ]);
  });
});

describe("Markdown openings", () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  test("fetch the first 6,000 bytes with a Range header, at most two at a time, cached while used and 60 s after", async () => {
    vi.useFakeTimers();
    let inFlight = 0;
    let most = 0;
    const requests: { address: string; range: string }[] = [];
    const finish: (() => void)[] = [];
    const openings = createMarkdownOpenings((address, init) => {
      requests.push({ address, range: init.headers.Range });
      inFlight += 1;
      most = Math.max(most, inFlight);
      return new Promise((resolve) => {
        finish.push(() => {
          inFlight -= 1;
          resolve({ ok: true, arrayBuffer: async () => new TextEncoder().encode(`# ${address}${"x".repeat(7000)}`).buffer as ArrayBuffer });
        });
      });
    });
    const uses = ["a", "b", "c", "d"].map((address) => openings.use(address, 10));
    await vi.advanceTimersByTimeAsync(0);
    expect(requests).toHaveLength(2);
    while (finish.length > 0) {
      finish.shift()!();
      await vi.advanceTimersByTimeAsync(0);
    }
    expect(most).toBe(2);
    expect(requests.map((request) => request.range)).toEqual(Array(4).fill("bytes=0-5999"));
    const text = await uses[0].opening;
    expect(text.startsWith("# a")).toBe(true);
    expect(new TextEncoder().encode(text).length).toBe(6000);
    // Used again: no new fetch; released and kept for 60 s, then dropped.
    openings.use("a", 10).release();
    expect(requests).toHaveLength(4);
    for (const use of uses) use.release();
    await vi.advanceTimersByTimeAsync(59_000);
    expect(openings.cachedCount).toBe(4);
    await vi.advanceTimersByTimeAsync(1_000);
    expect(openings.cachedCount).toBe(0);
  });

  test("an unsuccessful answer fails with its sentence", async () => {
    const openings = createMarkdownOpenings(async () => ({ ok: false, arrayBuffer: async () => new ArrayBuffer(0) }));
    await expect(openings.use("x", 1).opening).rejects.toThrow(OPENING_UNREADABLE);
  });
});

test("warm-up takes HTTPS pictures and site icons of the first 80 items, each once", () => {
  const items = Array.from({ length: 100 }, (_, index) => ({ picture: index % 2 ? `https://p/${index}` : `http://p/${index}`, siteIcon: "https://icons/x" }));
  const addresses = warmUpAddresses(items, new Set(["https://p/1"]));
  expect(addresses).toContain("https://icons/x");
  expect(addresses).not.toContain("https://p/1");
  expect(addresses).not.toContain("https://p/81");
  expect(addresses.filter((address) => address.startsWith("http://"))).toEqual([]);
  expect(addresses).toHaveLength(1 + 39);
});
