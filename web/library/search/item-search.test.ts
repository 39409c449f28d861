// Word search, pages, places, pills and counts over the real native commands: a real
// index.sqlite and library folder reached through the test host.
import { describe, expect, test } from "vitest";
import { useEmptyLibraryHost } from "../../test/library-fixture";
import { LibraryDatabase } from "../database/library-database";
import type { SqlRow, SqlStatement } from "../database/sql";
import { EmbeddingIndex } from "../embeddings/embedding-index";
import { LibraryFolder } from "../folder/folder-records";
import type { ItemContent } from "../record/item-content";
import { ITEMS_NOT_SAVED_ERROR, type ItemRecord } from "../record/item-record";
import { ItemRepository } from "../repositories/item-repository";
import { LibraryFileAccess, NativeEmbeddingStorage, NativeLibraryDatabaseDriver } from "../native-command-bridge";
import { newItem, newLinkItem, newTextItem, type ItemContext } from "../repositories/new-items";
import { NOTE_CARD_TEXT, UNSHOWN_CARD_TEXT } from "./card-content";
import { customColourPill, kindPill, parseFilterPill, presetColourPill, tagPill, type FilterPill } from "./filter-pills";
import { libraryQueryFor, placeForView, type LibraryPlace, type LibraryQuery } from "./library-query";

useEmptyLibraryHost();

// The rows the index answered, statement by statement.
class AnsweredRows extends NativeLibraryDatabaseDriver {
  readonly answers: { sql: string; rows: SqlRow[] }[] = [];

  override async queryRows(statement: SqlStatement): Promise<SqlRow[]> {
    const rows = await super.queryRows(statement);
    this.answers.push({ sql: statement.sql, rows });
    return rows;
  }
}

async function openLibrary(driver = new NativeLibraryDatabaseDriver()) {
  const database = new LibraryDatabase(driver);
  await database.initialize();
  const embeddingIndex = new EmbeddingIndex(new NativeEmbeddingStorage());
  await embeddingIndex.initialize();
  const storage = { database, folder: new LibraryFolder(new LibraryFileAccess("library")), embeddingIndex, deviceId: "dev_Search1" };
  return new ItemRepository(storage);
}

// Each item is saved one minute after the one before, so list order is the reverse of making order.
let counter = 0;
let clock = Date.parse("2026-02-01T12:00:00.000Z");
function context(): ItemContext {
  return { createId: () => `item${String(++counter).padStart(4, "0")}`, now: () => new Date((clock += 60_000)) };
}

const note = (text: string, extra: Partial<ItemRecord> = {}): ItemRecord => ({ ...newTextItem("note", text, context()), ...extra });
const link = (url: string, extra: Partial<ItemRecord> = {}): ItemRecord => ({ ...newLinkItem(url, undefined, context()), ...extra });
const item = (content: ItemContent, extra: Partial<ItemRecord> = {}): ItemRecord => ({
  ...newItem({ title: "Untitled", content, appearance: { dominantColor: "#cfc8b9" } }, context()),
  ...extra,
});
const coloured = (hex: string) => link(`https://colour.example/${++counter}`, { appearance: { dominantColor: hex } });
const xBookmark = (text: string) =>
  item({ kind: "post", platform: "x", post: { author: "Ann", handle: "ann", text, xBookmark: true } }, { title: text });
const video = (title: string, extra: Partial<ItemRecord> = {}) =>
  item(
    { kind: "video", video: { title, creator: "Cat", poster: "https://video.example/p.jpg", duration: "3:10", source: "web", youtubeId: "abc" } },
    { title, ...extra },
  );

const query = (place: LibraryPlace, words = "", pills: FilterPill[] = []): LibraryQuery => ({ words, place, pills });
const ids = (list: { id: string }[]) => list.map((entry) => entry.id);
const newestFirst = (records: ItemRecord[]) => ids(records).reverse();
const active = placeForView("");

describe("word search", () => {
  test("two words with extra spaces, one in capitals, may match title and tag apart", async () => {
    const items = await openLibrary();
    const wanted = note("sourdough starter notes", { tags: ["Weekend Baking"] });
    const titleOnly = note("sourdough only");
    const tagOnly = note("rye", { tags: ["baking"] });
    await items.saveItems([wanted, titleOnly, tagOnly]);
    const page = await items.listMatchingItems(query(active, "  SOURDOUGH     baking "));
    expect(ids(page.items)).toEqual([wanted.id]);
    expect(page.items[0].tags).toEqual(["Weekend Baking"]);
  });

  test.each([
    ["Über", ["ueber"]],
    ["über", ["ueber"]],
    ["ÉCLAIR öl", ["ueber"]],
    ["ÖL", ["ueber"]],
    ["straße", ["strasse"]],
    ["ΣΟΦΊΑ", ["greek"]],
    ["москву", ["russian"]],
    ["東京", ["japanese"]],
    ["çay", ["tag"]],
    ["über_u%s", ["ueber"]],
  ])("the word %j finds letters outside ASCII in any case", async (words, wanted) => {
    const items = await openLibrary();
    const made = {
      ueber: note("Über uns, Éclair, Öl"),
      strasse: note("Hauptstraße 5"),
      greek: note("Notes", { note: "Η σοφία των αρχαίων" }),
      russian: link("https://ru.example/", { summary: "Поездка в МОСКВУ" }),
      japanese: link("https://jp.example/", { indexText: "東京の地図" }),
      tag: note("Tea", { tags: ["Türkische ÇAY"] }),
      plain: note("Uber alles ascii"),
    };
    await items.saveItems(Object.values(made));
    const found = ids((await items.listMatchingItems(query(active, words))).items);
    expect(found.sort()).toEqual(wanted.map((key) => made[key as keyof typeof made].id).sort());
  });

  test("ASCII words match as before: without regard to ASCII case only", async () => {
    const items = await openLibrary();
    const plain = note("Uber rides");
    const umlaut = note("Über uns");
    await items.saveItems([plain, umlaut]);
    expect(ids((await items.listMatchingItems(query(active, "UBER"))).items)).toEqual([plain.id]);
    // Folding is for words outside ASCII: an ASCII word doesn't reach "ß" by its folded "ss".
    const street = note("Hauptstraße 5");
    await items.saveItems([street]);
    expect((await items.listMatchingItems(query(active, "STRASSE"))).items).toEqual([]);
    expect(ids((await items.listMatchingItems(query(active, "STRAßE"))).items)).toEqual([street.id]);
  });

  test("every column is searched, and typed % and _ keep their LIKE meaning", async () => {
    const items = await openLibrary();
    const bySummary = link("https://a.example/", { summary: "A guide to kombucha" });
    const byNote = note("plain", { note: "remember the kombucha scoby" });
    const byIndex = link("https://b.example/", { indexText: "fermented kombucha tea" });
    const byBody = note("Title\nkombucha in the body");
    const other = note("coffee");
    await items.saveItems([bySummary, byNote, byIndex, byBody, other]);
    expect(ids((await items.listMatchingItems(query(active, "kombucha"))).items).sort()).toEqual(
      ids([bySummary, byNote, byIndex, byBody]).sort(),
    );
    expect(ids((await items.listMatchingItems(query(active, "k_mbuch%scoby"))).items)).toEqual([byNote.id]);
    expect((await items.listMatchingItems(query(active, "'; DROP TABLE items; --"))).items).toEqual([]);
    expect(await items.listMatchingItemIds(query(active))).toHaveLength(5);
  });
});

describe("pages", () => {
  test("41 matches: a page of 40 with next offset 40, then a page of 1 without", async () => {
    const items = await openLibrary();
    const notes = Array.from({ length: 41 }, (_, at) => note(`page note ${at}`));
    await items.saveItems([...notes, note("something else")]);
    const words = "page note";
    const first = await items.listMatchingItems(query(active, words), 0);
    expect(first.items).toHaveLength(40);
    expect(first.nextOffset).toBe(40);
    expect(ids(first.items)).toEqual(newestFirst(notes).slice(0, 40));
    const second = await items.listMatchingItems(query(active, words), 40);
    expect(ids(second.items)).toEqual([notes[0].id]);
    expect(second.nextOffset).toBeNull();
    expect(await items.listMatchingItemIds(query(active, words))).toEqual(newestFirst(notes));
  });

  test("with a colour pill, page 2 starts after the 40th colour match", async () => {
    const items = await openLibrary();
    const reds: ItemRecord[] = [];
    const all: ItemRecord[] = [];
    for (let at = 0; at < 50; at++) {
      const red = coloured("#e45757");
      reds.push(red);
      all.push(red, coloured("#5e86c7"));
    }
    await items.saveItems(all);
    const red = presetColourPill("red");
    const first = await items.listMatchingItems(query(active, "", [red]));
    expect(ids(first.items)).toEqual(newestFirst(reds).slice(0, 40));
    expect(first.nextOffset).toBe(40);
    const second = await items.listMatchingItems(query(active, "", [red]), 40);
    expect(ids(second.items)).toEqual(newestFirst(reds).slice(40));
    expect(second.nextOffset).toBeNull();
    expect(await items.listMatchingItemIds(query(active, "", [red]))).toEqual(newestFirst(reds));
    // Two colour pills: an item passes when either matches.
    const blueish = customColourPill("#5e86c7", "Blue")!;
    expect(await items.listMatchingItemIds(query(active, "", [red, blueish]))).toHaveLength(100);
  });

  test("a note with a palette is judged by its palette colour", async () => {
    const items = await openLibrary();
    const sage = note("green note", { content: { kind: "note", note: { text: "green note", palette: "sage" } }, appearance: { dominantColor: "#e45757" } });
    await items.saveItems([sage, coloured("#e45757")]);
    expect(ids((await items.listMatchingItems(query(active, "", [presetColourPill("green")]))).items)).toEqual([sage.id]);
    expect(await items.listMatchingItemIds(query(active, "", [presetColourPill("red")]))).not.toContain(sage.id);
  });
});

test.each([
  ["a page of words", (q: LibraryQuery, items: ItemRepository) => items.listMatchingItems(q)],
  ["a page with a colour pill", (q: LibraryQuery, items: ItemRepository) => items.listMatchingItems({ ...q, pills: [presetColourPill("red")] })],
  ["the shown items of a meaning search", (q: LibraryQuery, items: ItemRepository, id: string) => items.listMatchingItemsByIds(q, [id])],
  ["the word matches meaning search can't reach", (q: LibraryQuery, items: ItemRepository) => items.listWordMatchesNotFoundByMeaning(q)],
])("%s carries the text its card shows, and the card's lines come with it", async (_what, list) => {
  const driver = new AnsweredRows();
  const items = await openLibrary(driver);
  const paragraph = "Slow bread rises overnight in a cool kitchen.";
  const markdown = Array.from({ length: 200 }, (_, at) => `${paragraph} Part ${at}.`).join("\n\n");
  const article = item(
    { kind: "article", article: { title: "Slow bread", readingMinutes: 9, markdown, sourceUrl: "https://bread.example/slow" } },
    { title: "Slow bread", appearance: { dominantColor: "#e45757" } },
  );
  await items.saveItems([article]);
  driver.answers.length = 0;
  const listed = await list(query(active, "overnight kitchen"), items, article.id);
  const found = Array.isArray(listed) ? listed : listed.items;
  expect(ids(found)).toEqual([article.id]);
  // An article card shows no Markdown: the listed record holds its opening, marked as cut.
  expect(found[0].contentExcerpt).toBe(true);
  expect(found[0].content).toEqual({
    kind: "article",
    article: { title: "Slow bread", readingMinutes: 9, markdown: markdown.slice(0, UNSHOWN_CARD_TEXT), sourceUrl: "https://bread.example/slow" },
  });
  // The rows hold the text as often as the record does (its content and index text), not once more.
  const times = (text: string) => text.split(paragraph).length - 1;
  const answered = JSON.stringify(driver.answers.map((answer) => answer.rows));
  expect(times(answered)).toBe(times(JSON.stringify(found[0])));
  expect(answered.length).toBeLessThan(JSON.stringify(found[0]).length + 2_000);
  expect(answered.length).toBeLessThan(markdown.length / 4);
  // The stored record keeps the whole text.
  const stored = await items.getItem(article.id);
  expect(stored?.content).toEqual(article.content);
  expect(stored?.contentExcerpt).toBeUndefined();
});

describe("listed records of long texts", () => {
  const words = (count: number, word: string) => Array.from({ length: count }, (_, at) => `${word}${at}`).join(" ");

  test("each long text no card shows in full is cut, marked, and read whole from the stored record", async () => {
    const items = await openLibrary();
    const longNote = note(`# Long note\n\n${words(1_500, "leaf")}`);
    // Its tags come with the rows, in the order the stored record gives them.
    const shortNote = note("short note about a leaf", { tags: ["Zebra", "éclair", "apple", "Mango tree", "mango"] });
    const document = item(
      { kind: "document", name: "Leaves.pdf", extension: "pdf", size: "1 MB", byteSize: 1_000_000, url: "files/Leaves.pdf", pages: 3, text: words(400, "leaf") },
      { title: "Leaves" },
    );
    const transcript = { status: "done" as const, text: words(300, "leaf"), segments: [{ start: 0, end: 1, text: "leaf0" }, { start: 1, end: 2, text: "leaf1" }] };
    const audio = item(
      { kind: "audio", origin: "recording", name: "Leaves.m4a", extension: "m4a", mimeType: "audio/mp4", size: "1 MB", durationSeconds: 12, waveform: [0.1, 0.5], url: "files/Leaves.m4a", transcript },
      { title: "Leaves" },
    );
    const shortArticle = item({ kind: "article", article: { title: "Leaves", readingMinutes: 1, markdown: "A leaf in the wind.", sourceUrl: "https://leaf.example/" } }, { title: "Leaves" });
    const saved = [longNote, shortNote, document, audio, shortArticle];
    await items.saveItems(saved);

    const page = await items.listMatchingItems(query(active, "leaf"));
    const listed = new Map(page.items.map((entry) => [entry.id, entry]));
    expect([...listed.keys()].sort()).toEqual(ids(saved).sort());
    const noteText = (entry: ItemRecord | undefined) => (entry?.content.kind === "note" ? entry.content.note.text : undefined);
    const longText = noteText(longNote)!;
    expect(noteText(listed.get(longNote.id))).toBe(longText.slice(0, NOTE_CARD_TEXT));
    expect(listed.get(document.id)?.content).toEqual({ ...document.content, text: (document.content as { text: string }).text.slice(0, UNSHOWN_CARD_TEXT) });
    expect(listed.get(audio.id)?.content).toEqual({ ...audio.content, transcript: { ...transcript, text: transcript.text.slice(0, UNSHOWN_CARD_TEXT), segments: [] } });
    for (const cut of [longNote, document, audio]) expect(listed.get(cut.id)?.contentExcerpt).toBe(true);
    // Short texts come whole and unmarked, as the stored records.
    for (const whole of [shortNote, shortArticle]) {
      expect(listed.get(whole.id)?.contentExcerpt).toBeUndefined();
      expect(listed.get(whole.id)).toEqual(await items.getItem(whole.id));
    }
    for (const record of saved) expect((await items.getItem(record.id))?.content).toEqual(record.content);
  });

  test("a listed record with cut texts is never stored, so the whole text stays", async () => {
    const items = await openLibrary();
    const longNote = note(words(1_500, "stem"));
    await items.saveItems([longNote]);
    const [listed] = (await items.listMatchingItems(query(active, "stem"))).items;
    expect(listed.contentExcerpt).toBe(true);
    await expect(items.saveItems([{ ...listed, favorite: true }])).rejects.toThrow(ITEMS_NOT_SAVED_ERROR);
    const stored = await items.getItem(longNote.id);
    expect(stored?.favorite).toBe(false);
    expect(stored?.content).toEqual(longNote.content);
  });
});

describe("places and pills", () => {
  test("the places of the views", async () => {
    const items = await openLibrary();
    const inbox = note("inbox note");
    const filed = note("filed note", { collectionIds: ["col_1"], favorite: true });
    const bookmark = xBookmark("bookmarked post");
    const archived = note("archived note", { status: "archived" });
    const trashed = note("trashed note", { status: "trash" });
    await items.storage.database.executeTransaction([
      { sql: "INSERT INTO collections (id, name, created_at_ms, changed_at) VALUES (?, ?, ?, ?)", params: ["col_1", "One", 1, "x#dev_Search1"] },
    ]);
    await items.saveItems([inbox, filed, bookmark, archived, trashed]);
    const view = async (name: string) => (await items.listMatchingItemIds(query(placeForView(name)))).sort();
    expect(await view("all")).toEqual(ids([inbox, filed]).sort());
    expect(await view("inbox")).toEqual([inbox.id]);
    expect(await view("favorites")).toEqual([filed.id]);
    expect(await view("x-bookmarks")).toEqual([bookmark.id]);
    expect(await view("archive")).toEqual([archived.id]);
    expect(await view("trash")).toEqual([trashed.id]);
    expect(await view("collection:col_1")).toEqual([filed.id]);
    // Searching "all" also finds the X bookmark; the inbox stays without it.
    expect(await items.listMatchingItemIds(libraryQueryFor(placeForView("all"), "post", []))).toEqual([bookmark.id]);
    expect(await items.listMatchingItemIds(libraryQueryFor(placeForView("inbox"), "post", []))).toEqual([]);
  });

  test("duplicates lists both of a pair, and neither once one is in the trash", async () => {
    const items = await openLibrary();
    const older = link("https://same.example/article");
    const newer = link("https://same.example/article");
    const single = link("https://other.example/");
    await items.saveItems([older, newer, single]);
    const duplicates = query(placeForView("duplicates"));
    expect(await items.listMatchingItemIds(duplicates)).toEqual([newer.id, older.id]);
    await items.setStatus([newer.id], "trash");
    expect(await items.listMatchingItemIds(duplicates)).toEqual([]);
  });

  test("a link pill also finds a video that has a source link", async () => {
    const items = await openLibrary();
    const withSource = video("Talk", { sourceAction: { href: "https://video.example/watch?v=abc", label: "Watch", provider: "website" } });
    const withoutSource = video("Home movie");
    const plainLink = link("https://links.example/");
    const aNote = note("a note");
    await items.saveItems([withSource, withoutSource, plainLink, aNote]);
    expect((await items.listMatchingItemIds(query(active, "", [kindPill("link")]))).sort()).toEqual(ids([withSource, plainLink]).sort());
    expect((await items.listMatchingItemIds(query(active, "", [kindPill("video")]))).sort()).toEqual(ids([withSource, withoutSource]).sort());
    expect((await items.listMatchingItemIds(query(active, "", [kindPill("video"), kindPill("note")]))).sort()).toEqual(
      ids([withSource, withoutSource, aNote]).sort(),
    );
  });

  test("a tag pill matches every tag whose key contains it; tag pills all apply", async () => {
    const items = await openLibrary();
    const cookbooks = note("one", { tags: ["Cookbooks"] });
    const cook = note("two", { tags: ["cook", "Quick"] });
    const baking = note("three", { tags: ["baking"] });
    await items.saveItems([cookbooks, cook, baking]);
    expect((await items.listMatchingItemIds(query(active, "", [tagPill("Cook")]))).sort()).toEqual(ids([cookbooks, cook]).sort());
    expect(await items.listMatchingItemIds(query(active, "", [tagPill("cook"), tagPill("quick")]))).toEqual([cook.id]);
  });

  test("a date pill bounds the saved time, from inclusive, before exclusive", async () => {
    const items = await openLibrary();
    const at = (iso: string) => note(`dated ${iso}`, { createdAt: iso });
    const before = at("2026-03-03T04:59:59.999Z");
    const first = at("2026-03-03T05:00:00.000Z");
    const last = at("2026-03-04T04:59:59.999Z");
    const after = at("2026-03-04T05:00:00.000Z");
    await items.saveItems([before, first, last, after]);
    const day: FilterPill = {
      narrowBy: "date",
      id: "date:2026-03-03T05:00:00.000Z:2026-03-04T05:00:00.000Z",
      label: "3/3",
      scale: "day",
      savedFrom: "2026-03-03T05:00:00.000Z",
      savedBefore: "2026-03-04T05:00:00.000Z",
    };
    expect(await items.listMatchingItemIds(query(active, "dated", [day]))).toEqual([last.id, first.id]);
    expect(parseFilterPill("#dated", new Date())).toMatchObject({ narrowBy: "tag" });
  });

  test("items by ids: place and pills apply, words do not, in the order of the ids", async () => {
    const items = await openLibrary();
    const a = note("alpha", { tags: ["keep"] });
    const b = note("beta", { tags: ["keep"] });
    const c = note("gamma");
    const d = note("delta", { tags: ["keep"], status: "archived" });
    await items.saveItems([a, b, c, d]);
    const found = await items.listMatchingItemsByIds(query(active, "no such words", [tagPill("keep")]), [b.id, "missing", d.id, c.id, a.id]);
    expect(ids(found)).toEqual([b.id, a.id]);
    expect(await items.listMatchingItemsByIds(query(active), [])).toEqual([]);
  });

  test("word matches meaning search cannot find: no index text and not an X bookmark", async () => {
    const items = await openLibrary();
    const plain = note("matcha latte");
    const indexed = note("matcha whisk", { indexText: "a bamboo whisk for matcha" });
    const bookmark = xBookmark("matcha post");
    await items.saveItems([plain, indexed, bookmark]);
    expect(ids(await items.listWordMatchesNotFoundByMeaning(query(active, "matcha")))).toEqual([plain.id]);
  });
});

describe("items being prepared", () => {
  test("show in no list, count or statistic; indexing and the work lists follow their own conditions", async () => {
    const items = await openLibrary();
    const shown = note("shown note", { tags: ["prep"] });
    await items.saveItems([shown]);
    const preparing = link("https://prep.example/", { indexState: "indexing", tags: ["prep"], favorite: true });
    await items.beginLinkCapture(preparing);

    expect(await items.listMatchingItemIds(query(active))).toEqual([shown.id]);
    expect(ids((await items.listMatchingItems(query(active, "prep"))).items)).toEqual([shown.id]);
    expect(await items.listMatchingItemsByIds(query(active), [preparing.id])).toEqual([]);
    const overview = await items.getOverview();
    expect(overview).toMatchObject({ total: 1, inbox: 1, favorites: 0, tags: [{ name: "prep", count: 1 }], hasItemsIndexing: true });
    expect(overview.totalBytes).toBe(shown.sizeBytes);
    expect(await items.getViewStats(active)).toMatchObject({ count: 1, favorites: 0, tagged: 1 });
    expect(await items.getStorageUsage()).toEqual({ kinds: [{ kind: "note", count: 1, bytes: shown.sizeBytes }], trash: { count: 0, bytes: 0 } });
    expect(await items.listPreparingItemIds()).toEqual([preparing.id]);
  });
});

describe("counts", () => {
  test("overview, view statistics and storage usage", async () => {
    const items = await openLibrary();
    await items.storage.database.executeTransaction([
      { sql: "INSERT INTO collections (id, name, created_at_ms, changed_at) VALUES (?, ?, ?, ?)", params: ["col_a", "A", 1, "x#dev_Search1"] },
      { sql: "INSERT INTO collections (id, name, created_at_ms, changed_at) VALUES (?, ?, ?, ?)", params: ["col_b", "B", 1, "x#dev_Search1"] },
      { sql: "INSERT INTO tags (id, name, normalized_name, changed_at) VALUES (?, ?, ?, ?)", params: ["tag_named", "Named", "named", "x#dev_Search1"] },
    ]);
    const one = note("one", { tags: ["Live"], collectionIds: ["col_a"], favorite: true });
    const two = link("https://two.example/", { tags: ["live"], collectionIds: ["col_a"] });
    const three = video("three");
    const bookmark = xBookmark("bookmark");
    const favBookmark = xBookmark("favourite bookmark");
    const archived = note("archived", { tags: ["Gone"], collectionIds: ["col_b"], status: "archived" });
    const trashed = video("trashed", { tags: ["gone"], status: "trash" });
    await items.saveItems([one, two, three, bookmark, { ...favBookmark, favorite: true }, archived, trashed]);

    const overview = await items.getOverview();
    expect(overview).toEqual({
      total: 3,
      totalBytes: [one, two, three, bookmark, favBookmark].reduce((sum, record) => sum + record.sizeBytes, 0),
      inbox: 1,
      favorites: 2,
      xBookmarks: 2,
      collectionCounts: { col_a: 2 },
      collectionActivity: { col_a: Date.parse(two.createdAt) },
      tags: [
        { name: "Live", count: 2 },
        { name: "Named", count: 0 },
      ],
      hasItemsIndexing: false,
    });

    const stats = await items.getViewStats(placeForView("all"));
    expect(stats).toEqual({
      count: 3,
      bytes: one.sizeBytes + two.sizeBytes + three.sizeBytes,
      kinds: [
        { kind: "link", count: 1 },
        { kind: "note", count: 1 },
        { kind: "video", count: 1 },
      ],
      favorites: 1,
      unsorted: 1,
      tagged: 2,
      firstSavedAt: Date.parse(one.createdAt),
      lastSavedAt: Date.parse(three.createdAt),
    });
    expect(await items.getViewStats(placeForView("collection:nothing"))).toEqual({
      count: 0,
      bytes: 0,
      kinds: [],
      favorites: 0,
      unsorted: 0,
      tagged: 0,
      firstSavedAt: null,
      lastSavedAt: null,
    });

    const usage = await items.getStorageUsage();
    expect(usage.trash).toEqual({ count: 1, bytes: trashed.sizeBytes });
    const expected = [
      { kind: "note", count: 2, bytes: one.sizeBytes + archived.sizeBytes },
      { kind: "link", count: 1, bytes: two.sizeBytes },
      { kind: "video", count: 1, bytes: three.sizeBytes },
      { kind: "x-bookmarks", count: 2, bytes: bookmark.sizeBytes + favBookmark.sizeBytes },
    ].sort((a, b) => b.bytes - a.bytes);
    expect(usage.kinds.map((bucket) => bucket.bytes)).toEqual(expected.map((bucket) => bucket.bytes));
    expect(new Set(usage.kinds)).toEqual(new Set(expected));
  });
});
