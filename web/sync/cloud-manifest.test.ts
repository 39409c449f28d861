import { describe, expect, test } from "vitest";
import { emptyManifest, manifestText, mergeFreshManifest, parseManifest, readManifest, UnreadableManifest, type CloudManifest } from "./cloud-manifest";
import { isSyncedFileName, isSyncedItemId } from "./sync-names";
import { runPooled } from "./task-pool";

const bytes = (text: string) => new TextEncoder().encode(text);
const s1 = "2026-01-01T00:00:00.000Z#dev_A";
const s2 = "2026-01-02T00:00:00.000Z#dev_A";

function manifest(fields: Partial<Record<"items" | "deleted", Record<string, string>>>): CloudManifest {
  const made = emptyManifest();
  for (const [id, stamp] of Object.entries(fields.items ?? {})) made.items.set(id, stamp);
  for (const [id, stamp] of Object.entries(fields.deleted ?? {})) made.deleted.set(id, stamp);
  return made;
}

describe("library.json", () => {
  test("reads in file order, keeps unknown keys, and writes them last", () => {
    const read = parseManifest(bytes(`{"extra":[1],"tags":{"b":{"name":"B","changedAt":"${s1}"},"2024":{"name":"2024","changedAt":"${s1}"}},"items":{"z":"${s2}","a":"${s1}"}}`));
    expect([...read.items.keys()]).toEqual(["z", "a"]);
    expect([...read.tags.keys()]).toEqual(["b", "2024"]);
    expect(manifestText(read)).toBe(
      `{"items":{"z":"${s2}","a":"${s1}"},"deleted":{},"embeddings":{},"collections":{},"tags":{"b":{"name":"B","changedAt":"${s1}"},"2024":{"name":"2024","changedAt":"${s1}"}},"extra":[1]}\n`,
    );
  });

  test.each([["{"], ["[]"], ["null"], ['"text"'], ['{"deleted":[]}'], ['{"items":null}']])("%s is refused", (text) => {
    expect(() => parseManifest(bytes(text))).toThrow(UnreadableManifest);
  });

  test.each([
    ["an array member", (deep: string) => `{"collections":{"c1":${deep}}}`],
    ["an unknown member", (deep: string) => `{"items":{},"phone":${deep}}`],
  ])("%s nested 200,000 deep is refused", (_case, make) => {
    const deep = "[".repeat(200_000) + "]".repeat(200_000);
    expect(() => parseManifest(bytes(make(deep)))).toThrow(UnreadableManifest);
  });

  test("entries whose stamp is not a change stamp are left out and counted", () => {
    const text = JSON.stringify({
      items: { good: s1, bad: "zzz", number: 5 },
      deleted: { gone: "9999", kept: s2 },
      embeddings: { e1: { changedAt: "zzz", sha256: "ab" }, e2: { changedAt: s1, sha256: "cd" } },
      collections: { c1: { deleted: true, changedAt: "~" }, c2: { deleted: true, changedAt: s1 } },
      tags: { t1: { name: "T", changedAt: s1 }, t2: { name: "U" } },
    });
    const { manifest: read, skipped } = readManifest(bytes(text));
    expect([...read.items.keys()]).toEqual(["good"]);
    expect([...read.deleted.keys()]).toEqual(["kept"]);
    expect([...read.embeddings.keys()]).toEqual(["e2"]);
    expect([...read.collections.keys()]).toEqual(["c2"]);
    expect([...read.tags.keys()]).toEqual(["t1"]);
    expect(skipped).toEqual({ count: 6, keys: ["items/bad", "items/number", "deleted/gone", "embeddings/e1", "collections/c1", "tags/t2"] });
  });

  test("bytes that aren't UTF-8 are refused", () => {
    expect(() => parseManifest(new Uint8Array([0x7b, 0xff, 0x7d]))).toThrow(UnreadableManifest);
  });
});

describe("merging a manifest read again", () => {
  test.each([
    ["theirs is newer", { items: { x: "2" } }, { items: { x: "1" } }, { items: { x: "2" } }],
    ["mine is newer", { items: { x: "1" } }, { items: { x: "2" } }, { items: { x: "2" } }],
    ["their deletion is newer", { deleted: { x: "3" } }, { items: { x: "2" } }, { deleted: { x: "3" } }],
    ["my record is newer than their deletion", { deleted: { x: "1" } }, { items: { x: "2" } }, { items: { x: "2" } }],
    ["only theirs", { items: { y: "1" }, deleted: { z: "1" } }, { items: { x: "1" } }, { items: { x: "1", y: "1" }, deleted: { z: "1" } }],
  ] as const)("%s", async (_case, fresh, own, expected) => {
    const mine = manifest(own);
    await mergeFreshManifest(mine, manifest(fresh));
    expect(Object.fromEntries(mine.items)).toEqual((expected as { items?: object }).items ?? {});
    expect(Object.fromEntries(mine.deleted)).toEqual((expected as { deleted?: object }).deleted ?? {});
  });

  test("new entries follow the run's own, in their order", async () => {
    const mine = manifest({ items: { b: "1" } });
    await mergeFreshManifest(mine, manifest({ items: { c: "1", a: "1" } }));
    expect([...mine.items.keys()]).toEqual(["b", "c", "a"]);
  });
});

describe("names from the cloud", () => {
  test.each([
    ["n1", true],
    ["a_B-9", true],
    ["..", false],
    ["a/b", false],
    ["", false],
    ["a b", false],
  ])("item id %j: %s", (id, ok) => expect(isSyncedItemId(id)).toBe(ok));

  test.each([
    ["photo.jpg", true],
    ["../x", false],
    ["a/b", false],
    [".hidden", false],
    ["x.partial", false],
    ["embedding.json", false],
  ])("file name %j: %s", (name, ok) => expect(isSyncedFileName(name)).toBe(ok));
});

describe("the task pool", () => {
  test("runs at most four at once and, after a failure, waits for started tasks before rejecting", async () => {
    let running = 0;
    let most = 0;
    const settled: number[] = [];
    const done = runPooled([1, 2, 3, 4, 5, 6, 7, 8], 4, async (n) => {
      running++;
      most = Math.max(most, running);
      await new Promise((resolve) => setTimeout(resolve, n === 1 ? 1 : 20));
      running--;
      if (n === 1) throw new Error("first fails");
      settled.push(n);
    });
    await expect(done).rejects.toThrow("first fails");
    expect(most).toBe(4);
    expect(running).toBe(0);
    expect(settled.sort()).toEqual([2, 3, 4]);
  });
});
