import { beforeEach, describe, expect, test, vi } from "vitest";
import { EmbeddingIndex, type EmbeddingStorage, type StoredItemEmbedding } from "./embedding-index";

const meta = (itemId: string, model = "m", descriptionHash = "h") => ({
  itemId,
  model,
  descriptionHash,
  changedAt: "2026-01-01T00:00:00.000Z#dev_a",
  sha256: "s",
});
const stored = (itemId: string, bytes = 2048): StoredItemEmbedding => ({ ...meta(itemId), vector: new Uint8Array(bytes) });

function storage(overrides: Partial<EmbeddingStorage> = {}): EmbeddingStorage {
  return {
    initialize: vi.fn(async () => {}),
    readMetadata: vi.fn(async () => [meta("a"), meta("b", "other")]),
    upsert: vi.fn(async () => {}),
    remove: vi.fn(async () => {}),
    nearest: vi.fn(async () => [
      { itemId: "a", confidence: 0.9 },
      { itemId: "b", confidence: 0.3 },
      { itemId: "c", confidence: 0.29 },
    ]),
    ...overrides,
  };
}

beforeEach(() => {
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

describe("EmbeddingIndex", () => {
  test("after a failing initialize it is quiet, empty, and meaning search fails", async () => {
    const s = storage({ initialize: async () => Promise.reject("Embedding index: no vec0") });
    const gate = new EmbeddingIndex(s);
    await gate.initialize();
    expect(gate.isAvailable()).toBe(false);
    await gate.upsert(stored("a"));
    expect(s.upsert).not.toHaveBeenCalled();
    expect(gate.listMetadata()).toEqual([]);
    await expect(gate.nearest(new Array(512).fill(0), "m", 60, 0.3)).rejects.toThrow("Semantic search index is unavailable.");
  });

  test("current and held-vector checks", async () => {
    const gate = new EmbeddingIndex(storage());
    await gate.initialize();
    expect(gate.isCurrent("a", "m", "h")).toBe(true);
    expect(gate.isCurrent("b", "m", "h")).toBe(false);
    expect(gate.hasVectorFor("b", "h")).toBe(true);
    expect(gate.hasVectorFor("z", "h")).toBe(false);
  });

  test("a vector of the wrong size is refused and the gate stays available", async () => {
    const gate = new EmbeddingIndex(storage());
    await gate.initialize();
    await expect(gate.upsert(stored("x", 2044))).rejects.toThrow("An item embedding must contain 512 values.");
    expect(gate.isAvailable()).toBe(true);
    await gate.upsert(stored("x"));
    expect(gate.isCurrent("x", "m", "h")).toBe(true);
  });

  test("the similarity cutoff keeps exactly 0.3 and drops 0.29", async () => {
    const gate = new EmbeddingIndex(storage());
    await gate.initialize();
    const matches = await gate.nearest(new Array(512).fill(0.1), "m", 60, 0.3);
    expect(matches.map((m) => m.itemId)).toEqual(["a", "b"]);
    await expect(gate.nearest([1, 2], "m", 60, 0.3)).rejects.toThrow("Semantic search needs 512-value vectors.");
  });

  test("remove with an empty list makes no storage call; a failing removal switches search off", async () => {
    const s = storage({ remove: vi.fn(async () => Promise.reject(new Error("busy"))) });
    const gate = new EmbeddingIndex(s);
    await gate.initialize();
    await gate.remove([]);
    expect(s.remove).not.toHaveBeenCalled();
    await gate.remove(["a"]);
    expect(gate.isAvailable()).toBe(false);
    expect(gate.listMetadata()).toEqual([]);
  });

  test("a failing nearest switches search off and is passed on; a storage without nearest is refused", async () => {
    const gate = new EmbeddingIndex(storage({ nearest: async () => Promise.reject(new Error("gone")) }));
    await gate.initialize();
    await expect(gate.nearest(new Array(512).fill(0), "m", 60, 0.3)).rejects.toThrow("gone");
    expect(gate.isAvailable()).toBe(false);

    const bare = new EmbeddingIndex(storage({ nearest: undefined }));
    await bare.initialize();
    await expect(bare.nearest(new Array(512).fill(0), "m", 60, 0.3)).rejects.toThrow(
      "This library storage doesn't support semantic search.",
    );
  });
});
