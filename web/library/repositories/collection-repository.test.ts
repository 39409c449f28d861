// Collections in collections.json and the index, over the real test host.
import { expect, test, vi } from "vitest";
import { useLibraryFixture } from "../../test/library-fixture";
import { listCollectionPreviews } from "./collection-repository";
import { isTombstone, type CollectionsMap } from "../folder/folder-records";
import type { ItemRecord } from "../record/item-record";
import { dropEmptyDuplicateCollections } from "../folder/library-entries";
import { openLibraryService, type LibraryService } from "../library-service";
import { newLinkItem, newTextItem } from "./new-items";
import { shortId } from "../record/short-id";

let library: LibraryService;
const fixture = useLibraryFixture(["info", "warn"], async (started) => {
  library = await openLibraryService(started.opening({ welcomePhoto: false }));
});

let clock = Date.UTC(2026, 2, 1);
const context = () => ({ createId: shortId, now: () => new Date((clock += 1000)) });
const note = (text: string, fields: Partial<ItemRecord> = {}): ItemRecord => ({ ...newTextItem("note", text, context()), ...fields });
const collectionsFile = () => JSON.parse(fixture.readFile("collections.json"));
const itemFile = (id: string) => JSON.parse(fixture.readFile(`items/${id}/item.json`));

test("saving a collection twice keeps its first creation time and gives the second save a greater stamp", async () => {
  await library.collections.saveCollection({ id: "c1", name: "Reading", description: "", icon: "folder" });
  const first = collectionsFile().c1;
  await library.collections.saveCollection({ id: "c1", name: "Reading list", description: "Later", icon: "book" });
  const second = collectionsFile().c1;
  expect(second).toEqual({ ...first, name: "Reading list", description: "Later", icon: "book", changedAt: second.changedAt });
  expect(second.changedAt > first.changedAt).toBe(true);
  expect(await fixture.rows("SELECT id, name, description, icon, created_at_ms, changed_at FROM collections")).toEqual([
    ["c1", "Reading list", "Later", "book", Date.parse(first.createdAt), second.changedAt],
  ]);
  expect(await library.collections.listCollections()).toEqual([{ id: "c1", name: "Reading list", description: "Later", icon: "book" }]);
});

test("collections are listed newest first, then by id descending", async () => {
  fixture.empty();
  const entry = (id: string, createdAt: string) => ({ id, name: id, description: "", icon: "folder", createdAt, changedAt: `${createdAt}#dev_b` });
  const entries = { a: entry("a", "2026-01-02T00:00:00.000Z"), b: entry("b", "2026-01-01T00:00:00.000Z"), c: entry("c", "2026-01-02T00:00:00.000Z") };
  fixture.writeFile("collections.json", `${JSON.stringify(entries, null, 2)}\n`);
  library = await openLibraryService(fixture.opening({ welcomePhoto: false }));
  expect((await library.collections.listCollections()).map((c) => c.id)).toEqual(["c", "a", "b"]);
});

test("saving a collection that items already name links them at once", async () => {
  await library.items.saveItems([note("First", { collectionIds: ["later"] }), note("Second", { collectionIds: ["later"] })]);
  expect(await fixture.rows("SELECT count(*) FROM collection_items")).toEqual([[0]]);
  await library.collections.saveCollection({ id: "later", name: "Later", description: "", icon: "folder" });
  expect(await fixture.rows("SELECT count(*) FROM collection_items WHERE collection_id = 'later'")).toEqual([[2]]);
});

test("deleting a collection with three items rewrites their item.json without it and keeps the items", async () => {
  await library.collections.saveCollection({ id: "c1", name: "Trip", description: "", icon: "folder" });
  await library.collections.saveCollection({ id: "c2", name: "Keep", description: "", icon: "folder" });
  const filed = [note("One", { collectionIds: ["c1"] }), note("Two", { collectionIds: ["c1", "c2"] }), note("Three", { collectionIds: ["c1"] })];
  const other = note("Elsewhere", { collectionIds: ["c2"] });
  await library.items.saveItems([...filed, other]);
  const stampOfOther = itemFile(other.id).changedAt;

  await library.collections.deleteCollection("c1");

  expect(filed.map((item) => itemFile(item.id).collectionIds)).toEqual([[], ["c2"], []]);
  expect(itemFile(other.id).changedAt).toBe(stampOfOther);
  expect(isTombstone(collectionsFile().c1)).toBe(true);
  expect(await fixture.rows("SELECT entity, entity_id FROM deletions")).toEqual([["collection", "c1"]]);
  expect(await fixture.rows("SELECT collection_id, count(*) FROM collection_items GROUP BY collection_id")).toEqual([["c2", 2]]);
  expect(await fixture.rows("SELECT count(*) FROM items WHERE collection_ids_json LIKE '%c1%'")).toEqual([[0]]);
  expect((await library.items.getItemsByIds(filed.map((item) => item.id))).length).toBe(3);
});

test("an item being prepared stays prepared when its collection is deleted", async () => {
  await library.collections.saveCollection({ id: "c1", name: "Links", description: "", icon: "folder" });
  const link = { ...newLinkItem("https://example.com/page", undefined, context()), collectionIds: ["c1"] };
  await library.items.beginLinkCapture(link);
  await library.collections.deleteCollection("c1");
  expect(itemFile(link.id)).toMatchObject({ collectionIds: [], preparing: true });
  expect(await fixture.rows("SELECT preparation_state FROM items")).toEqual([["preparing"]]);
});

test("deleting a collection whose items can't be read back changes nothing, the tombstone included", async () => {
  await library.collections.saveCollection({ id: "c1", name: "Trip", description: "", icon: "folder" });
  const item = note("Fine", { collectionIds: ["c1"] });
  await library.items.saveItems([item]);
  await fixture.opening().driver.executeTransaction([
    { sql: `UPDATE items SET content_json = '{"kind":"nothing"}' WHERE id = ?`, params: [item.id] },
  ]);
  await expect(library.collections.deleteCollection("c1")).rejects.toThrow(
    "Some saved items could not be read from the local database.",
  );
  expect(isTombstone(collectionsFile().c1)).toBe(false);
  expect(await fixture.rows("SELECT count(*) FROM deletions")).toEqual([[0]]);
  expect(itemFile(item.id).collectionIds).toEqual(["c1"]);
});

test("collection previews: the newest active, prepared items of each, at most the limit, items in two read once", async () => {
  for (const id of ["c1", "c2", "empty"]) await library.collections.saveCollection({ id, name: id, description: "", icon: "folder" });
  const items = Array.from({ length: 6 }, (_, n) => note(`Item ${n}`, { collectionIds: n % 2 === 0 ? ["c1", "c2"] : ["c1"] }));
  items[4] = { ...items[4], status: "archived" };
  await library.items.saveItems(items);
  await library.items.beginLinkCapture({ ...newLinkItem("https://example.com/x", undefined, context()), collectionIds: ["c1"] });

  const read = vi.spyOn(library.items, "readItemRecordsFromRows");
  const previews = await listCollectionPreviews(library.items, ["c1", "c2", "empty"], 4);
  expect(read).toHaveBeenCalledTimes(1);
  expect(read.mock.calls[0][0]).toHaveLength(5);
  expect(previews.get("c1")!.map((r) => r.title)).toEqual(["Item 5", "Item 3", "Item 2", "Item 1"]);
  expect(previews.get("c2")!.map((r) => r.title)).toEqual(["Item 2", "Item 0"]);
  expect(previews.get("empty")).toEqual([]);
});

test("of two collections made with the same name on two devices, the empty local one absent from the cloud is tombstoned", async () => {
  await library.collections.saveCollection({ id: "mine", name: "  Reading ", description: "", icon: "folder" });
  await library.collections.saveCollection({ id: "work", name: "Work", description: "", icon: "folder" });
  await library.collections.saveCollection({ id: "solo", name: "Solo", description: "", icon: "folder" });
  await library.items.saveItems([note("Filed", { collectionIds: ["work"] })]);
  const local = (await library.collections.storage.folder.readCollections()) as CollectionsMap;
  const cloud: CollectionsMap = new Map([
    ["theirs", { id: "theirs", name: "reading", description: "", icon: "folder", createdAt: "2026-01-01T00:00:00.000Z", changedAt: "2026-01-01T00:00:00.000Z#dev_b" }],
    ["work-b", { id: "work-b", name: "WORK", description: "", icon: "folder", createdAt: "2026-01-01T00:00:00.000Z", changedAt: "2026-01-01T00:00:00.000Z#dev_b" }],
    ["solo", { changedAt: "2026-01-01T00:00:00.000Z#dev_b", deleted: true }],
  ]);
  const dropped = await library.database.enqueueWrite(() => dropEmptyDuplicateCollections(library.collections.storage, local, cloud), "sync");
  expect([...dropped.keys()]).toEqual(["mine"]);
  expect(isTombstone(collectionsFile().mine)).toBe(true);
  expect((await library.collections.listCollections()).map((c) => c.id).sort()).toEqual(["solo", "work"]);
  expect(await dropEmptyDuplicateCollections(library.collections.storage, new Map(), cloud)).toEqual(new Map());
});
