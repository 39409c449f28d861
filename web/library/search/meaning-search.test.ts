// Meaning search over the real embedding index with a stand-in embedder, and its fall-back to
// word search.
import { describe, expect, test, vi } from "vitest";
import { useEmptyLibraryHost } from "../../test/library-fixture";
import { LibraryDatabase } from "../database/library-database";
import { encodeItemEmbedding } from "../folder/embedding-file";
import { EmbeddingIndex, type EmbeddingStorage } from "../embeddings/embedding-index";
import { LibraryFolder } from "../folder/folder-records";
import type { ItemRecord } from "../record/item-record";
import { ItemRepository } from "../repositories/item-repository";
import { LibraryFileAccess, NativeEmbeddingStorage, NativeLibraryDatabaseDriver } from "../native-command-bridge";
import { newTextItem, type ItemContext } from "../repositories/new-items";
import { libraryQueryFor, placeForView } from "./library-query";
import {
  MEANING_SEARCH_FALLBACK_WARNING,
  NO_LIBRARY_AI_ERROR,
  isMeaningSearchOn,
  mergeItemLists,
  searchByMeaning,
  searchLibrary,
  type SearchEmbedder,
} from "./meaning-search";

useEmptyLibraryHost();

const MODEL = "test-embedding-model";
// A unit direction with a little of every other dimension.
const towards = (...dimensions: number[]) => Array.from({ length: 512 }, (_, i) => (dimensions.includes(i) ? 1 : 0.01));

let counter = 0;
let clock = Date.parse("2026-02-01T12:00:00.000Z");
const context = (): ItemContext => ({ createId: () => `m${++counter}`, now: () => new Date((clock += 60_000)) });
const note = (text: string, extra: Partial<ItemRecord> = {}): ItemRecord => ({ ...newTextItem("note", text, context()), ...extra });

function embedder(vector: number[] | Error): SearchEmbedder & { calls: string[] } {
  const calls: string[] = [];
  return {
    hasAi: true,
    embeddingModel: MODEL,
    calls,
    async embedSearchText(text) {
      calls.push(text);
      if (vector instanceof Error) throw vector;
      return vector;
    },
  };
}

async function openLibrary(storage: EmbeddingStorage = new NativeEmbeddingStorage()) {
  const database = new LibraryDatabase(new NativeLibraryDatabaseDriver());
  await database.initialize();
  const embeddingIndex = new EmbeddingIndex(storage);
  await embeddingIndex.initialize();
  const items = new ItemRepository({ database, folder: new LibraryFolder(new LibraryFileAccess("library")), embeddingIndex, deviceId: "dev_Meaning1" });

  // Nearest to the query (dimension 0): exact, then halfway; far below the cutoff; archived; and a word match without index text.
  const exact = note("Green tea", { indexText: "a cup of green tea" });
  const halfway = note("Oolong", { indexText: "oolong leaves" });
  const far = note("Bicycle tea", { indexText: "bicycle repair" });
  const archived = note("Archived tea", { indexText: "archived", status: "archived" });
  const wordsOnly = note("tea without index text");
  await items.saveItems([exact, halfway, far, archived, wordsOnly]);
  for (const [record, vector] of [
    [exact, towards(0)],
    [halfway, towards(0, 1)],
    [far, towards(1)],
    [archived, towards(0)],
  ] as const) {
    const { embedding } = await encodeItemEmbedding(record.id, MODEL, `hash-${record.id}`, `2026-02-01T12:00:00.000Z#dev_Meaning1`, vector);
    await embeddingIndex.upsert(embedding);
  }
  return { items, embeddingIndex, exact, halfway, far, archived, wordsOnly };
}

const teaQuery = libraryQueryFor(placeForView("all"), "tea", []);
const ids = (list: { id: string }[]) => list.map((entry) => entry.id);

describe("meaning search", () => {
  test("nearest items within the place above the cutoff, then word matches without index text", async () => {
    const library = await openLibrary();
    const ai = embedder(towards(0));
    const result = await searchLibrary({ queries: library.items, embeddingIndex: library.embeddingIndex, ai }, teaQuery, { online: true });
    expect(result).toEqual({ mode: "meaning", items: expect.any(Array) });
    expect(ids(result.mode === "meaning" ? result.items : [])).toEqual(ids([library.exact, library.halfway, library.wordsOnly]));
    expect(ai.calls).toEqual(["tea"]);
  });

  test.each([
    ["the embedder fails", () => embedder(new Error("The embedding provider must return 512 finite values."))],
    ["the embedder answers a vector of the wrong length", () => embedder([1, 2, 3])],
  ])("when %s, word search runs with pages and the warning is logged", async (_case, makeAi) => {
    const library = await openLibrary();
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const result = await searchLibrary({ queries: library.items, embeddingIndex: library.embeddingIndex, ai: makeAi() }, teaQuery, {
      online: true,
    });
    expect(result.mode).toBe("words");
    if (result.mode !== "words") return;
    expect(result.meaningFailed).toBe(true);
    expect(ids(result.page.items).sort()).toEqual(ids([library.exact, library.far, library.wordsOnly]).sort());
    expect(result.page.nextOffset).toBeNull();
    expect(warn).toHaveBeenCalledWith(MEANING_SEARCH_FALLBACK_WARNING, expect.anything());
  });

  test("a failing vector index falls back to words and switches meaning search off", async () => {
    class FailingNearest extends NativeEmbeddingStorage {
      override async nearest(): Promise<never> {
        throw "Embedding index: database disk image is malformed";
      }
    }
    const library = await openLibrary(new FailingNearest());
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const ai = embedder(towards(0));
    const services = { queries: library.items, embeddingIndex: library.embeddingIndex, ai };
    const first = await searchLibrary(services, teaQuery, { online: true });
    expect(first).toMatchObject({ mode: "words", meaningFailed: true });
    expect(warn).toHaveBeenCalledWith(MEANING_SEARCH_FALLBACK_WARNING, "Embedding index: database disk image is malformed");
    expect(library.embeddingIndex.isAvailable()).toBe(false);
    const second = await searchLibrary(services, teaQuery, { online: true });
    expect(second).toMatchObject({ mode: "words", meaningFailed: false });
    expect(ai.calls).toHaveLength(1);
  });

  test("offline, without AI, or after a failure for these words, search is words only and nothing is embedded", async () => {
    const library = await openLibrary();
    const ai = embedder(towards(0));
    const services = { queries: library.items, embeddingIndex: library.embeddingIndex, ai };
    expect(await searchLibrary(services, teaQuery, { online: false })).toMatchObject({ mode: "words" });
    expect(await searchLibrary(services, teaQuery, { online: true, meaningFailed: true })).toMatchObject({ mode: "words", meaningFailed: true });
    expect(await searchLibrary({ ...services, ai: null }, teaQuery, { online: true })).toMatchObject({ mode: "words" });
    expect(ai.calls).toEqual([]);
    await expect(searchByMeaning({ ...services, ai: { ...ai, hasAi: false } }, teaQuery)).rejects.toThrow(NO_LIBRARY_AI_ERROR);
  });
});

describe("conditions and merging", () => {
  const on = { libraryOpen: true, embeddingIndex: { isAvailable: () => true }, online: true, ai: { hasAi: true }, words: "tea" };

  test.each([
    ["everything in place", {}, true],
    ["the library is not open", { libraryOpen: false }, false],
    ["the index is unavailable", { embeddingIndex: { isAvailable: () => false } }, false],
    ["there is no index", { embeddingIndex: null }, false],
    ["offline", { online: false }, false],
    ["no library AI", { ai: { hasAi: false } }, false],
    ["blank words", { words: "   " }, false],
  ])("%s", (_case, change, expected) => {
    expect(isMeaningSearchOn({ ...on, ...change })).toBe(expected);
  });

  test("the first list, then what the second adds", () => {
    const a = { id: "a" };
    const b = { id: "b" };
    const c = { id: "c" };
    expect(mergeItemLists([b, a], [a, c, b])).toEqual([b, a, c]);
    expect(mergeItemLists([], [c])).toEqual([c]);
  });
});
