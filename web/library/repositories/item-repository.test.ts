// The item repository over the real native commands: a real index.sqlite, a real library folder
// and the real embedding index, reached through the test host.
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, test, vi } from "vitest";
import { useEmptyLibraryHost } from "../../test/library-fixture";
import { LibraryDatabase } from "../database/library-database";
import type { LibraryDatabaseDriver, SqlParam, SqlRow, SqlStatement } from "../database/sql";
import { EmbeddingIndex } from "../embeddings/embedding-index";
import { LibraryFolder, type StoredItemRecord } from "../folder/folder-records";
import type { ItemContent } from "../record/item-content";
import { ITEMS_NOT_READ_ERROR, ITEMS_NOT_SAVED_ERROR, type ItemRecord } from "../record/item-record";
import { ItemRepository, type LibraryItem } from "./item-repository";
import { LibraryFileAccess, NativeEmbeddingStorage, NativeLibraryDatabaseDriver } from "../native-command-bridge";
import { newItem, newLinkItem, newTextItem, type ItemContext } from "./new-items";
import { applyCollectionEntries } from "../folder/library-entries";
import { sha256Hex } from "../sha256";

// The native driver with a switch that makes the next transaction fail, and a record of what was sent.
class WatchedDriver implements LibraryDatabaseDriver {
  private readonly native = new NativeLibraryDatabaseDriver();
  readonly transactions: SqlStatement[][] = [];
  failNextTransaction = false;

  queryRows(statement: SqlStatement): Promise<SqlRow[]> {
    return this.native.queryRows(statement);
  }

  async executeTransaction(statements: SqlStatement[]): Promise<void> {
    this.transactions.push(statements);
    if (this.failNextTransaction) {
      this.failNextTransaction = false;
      throw "Library index: disk I/O error";
    }
    await this.native.executeTransaction(statements);
  }
}

const host = useEmptyLibraryHost();

const DEVICE = "dev_Test_Device1";

async function openLibrary(deviceId = DEVICE) {
  const driver = new WatchedDriver();
  const database = new LibraryDatabase(driver);
  await database.initialize();
  const folder = new LibraryFolder(new LibraryFileAccess("library"));
  const embeddingIndex = new EmbeddingIndex(new NativeEmbeddingStorage());
  await embeddingIndex.initialize();
  const storage = { database, folder, embeddingIndex, deviceId };
  return { driver, database, folder, embeddingIndex, storage, items: new ItemRepository(storage) };
}

type Library = Awaited<ReturnType<typeof openLibrary>>;

async function rows(library: Library, sql: string, params: SqlParam[] = []): Promise<SqlRow[]> {
  return library.driver.queryRows({ sql, params });
}

async function execute(library: Library, sql: string, params: SqlParam[] = []): Promise<void> {
  await library.driver.executeTransaction([{ sql, params }]);
}

function itemJsonPath(id: string): string {
  return join(host.libraryFolder, "items", id, "item.json");
}

function itemJson(id: string): Record<string, unknown> {
  return JSON.parse(readFileSync(itemJsonPath(id), "utf8"));
}

let counter = 0;
function context(): ItemContext {
  return { createId: () => `item${++counter}`, now: () => new Date("2026-03-01T10:00:00.000Z") };
}

const note = (text: string, extra: Partial<ItemRecord> = {}) => ({ ...newTextItem("note", text, context()), ...extra });
const link = (url: string, extra: Partial<ItemRecord> = {}) => ({ ...newLinkItem(url, undefined, context()), ...extra });
const withContent = (content: ItemContent, extra: Partial<ItemRecord> = {}) =>
  ({ ...newItem({ title: "T", content, appearance: { dominantColor: "#cfc8b9" } }, context()), ...extra });

// The record as item.json holds it and as the rows give it back agree.
async function expectFolderAndRowsAgree(library: Library, ids: string[]) {
  const fromRows = await library.items.getItemsByIds(ids);
  expect(fromRows.map((record) => record.id).sort()).toEqual([...ids].sort());
  for (const record of fromRows) {
    const { preparationState, ...rest } = record;
    const file = itemJson(record.id);
    const { preparing, ...fileRest } = file;
    expect(fileRest).toEqual(rest);
    expect(preparing === true ? "preparing" : null).toBe(preparationState);
  }
}

async function addCollection(library: Library, id: string) {
  await execute(library, "INSERT INTO collections (id, name, created_at_ms, changed_at) VALUES (?, ?, ?, ?)", [
    id,
    `Collection ${id}`,
    1,
    `2026-01-01T00:00:00.000Z#${DEVICE}`,
  ]);
}

describe("saving, trashing, restoring and deleting", () => {
  test("item.json files and rows agree at every step; deleting removes folder, rows and vector", async () => {
    const library = await openLibrary();
    await addCollection(library, "c1");
    const a = note("# Groceries\n\n- milk", { tags: ["Errands"], collectionIds: ["c1"], favorite: true });
    const b = link("https://www.example.com/page/#top", { summary: "A page", reminder: { at: "2026-04-01T09:00:00.000Z" } });
    await library.items.saveItems([a, b]);
    await expectFolderAndRowsAgree(library, [a.id, b.id]);

    const [row] = await rows(
      library,
      "SELECT kind, title, body, source_url, source_identity, favorite, created_at_ms, changed_at, collection_ids_json, reminder_at FROM items WHERE id = ?",
      [b.id],
    );
    expect(row).toEqual([
      "link",
      "example.com",
      "https://www.example.com/page",
      "https://www.example.com/page",
      "source:example.com/page",
      0,
      Date.parse("2026-03-01T10:00:00.000Z"),
      itemJson(b.id).changedAt,
      "[]",
      "2026-04-01T09:00:00.000Z",
    ]);
    expect(String(row[7]).endsWith(`#${DEVICE}`)).toBe(true);

    await library.items.setStatus([a.id], "trash");
    expect(itemJson(a.id).status).toBe("trash");
    await expectFolderAndRowsAgree(library, [a.id, b.id]);
    await library.items.setStatus([a.id], "active");
    expect(itemJson(a.id).status).toBe("active");
    await expectFolderAndRowsAgree(library, [a.id, b.id]);

    const vector = new Uint8Array(new Float32Array(512).fill(0.25).buffer);
    await library.embeddingIndex.upsert({ itemId: a.id, model: "m", descriptionHash: "h", changedAt: "s", sha256: "x", vector });
    expect(library.items.listEmbeddingMetadata().map((entry) => entry.itemId)).toEqual([a.id]);

    await expect(library.items.permanentlyDeleteItems([a.id])).resolves.toBe(1);
    expect(existsSync(join(host.libraryFolder, "items", a.id))).toBe(false);
    expect(await library.items.getItem(a.id)).toBeNull();
    expect(await rows(library, "SELECT count(*) FROM item_tags")).toEqual([[0]]);
    expect(await rows(library, "SELECT count(*) FROM collection_items")).toEqual([[0]]);
    expect(library.items.listEmbeddingMetadata()).toEqual([]);
    expect(await new NativeEmbeddingStorage().readMetadata()).toEqual([]);
    await expectFolderAndRowsAgree(library, [b.id]);
  });

  test("a save sends the upsert, the tombstone removal, the membership rebuild and the tag clean-up in one transaction", async () => {
    const library = await openLibrary();
    await addCollection(library, "c1");
    const a = note("Plans", { tags: ["Work"], collectionIds: ["c1"] });
    await library.items.saveItems([a]);
    library.driver.transactions.length = 0;
    await library.items.saveItems([{ ...a, tags: ["Home"] }]);
    expect(library.driver.transactions).toHaveLength(1);
    const verbs = library.driver.transactions[0].map((statement) => statement.sql.split(" ").slice(0, 3).join(" ").toLowerCase());
    expect(verbs).toEqual([
      'insert into "items"',
      'delete from "deletions"',
      'delete from "collection_items"',
      'delete from "item_tags"',
      'insert into "collection_items"',
      'insert into "tags"',
      'insert into "item_tags"',
      'delete from "tags"',
    ]);
    for (const statement of library.driver.transactions[0]) {
      expect(statement.sql).not.toContain(a.id);
      expect(statement.sql).not.toContain("Home");
    }
    expect(await rows(library, "SELECT name FROM tags")).toEqual([["Home"]]);
  });

  test("saving twice gives a greater stamp; a note is retitled from its text whatever title it carries", async () => {
    const library = await openLibrary();
    const a = note("First line");
    await library.items.saveItems([a]);
    const first = (await library.items.getItem(a.id))!;
    await library.items.saveItems([{ ...first, title: "Caller's title", content: { kind: "note", note: { text: "## New **first** line" } } }]);
    const second = (await library.items.getItem(a.id))!;
    expect(second.changedAt > first.changedAt).toBe(true);
    expect(second.title).toBe("New first line");
    expect(itemJson(a.id).title).toBe("New first line");
    const [[changedAt]] = await rows(library, "SELECT changed_at FROM items WHERE id = ?", [a.id]);
    expect(changedAt).toBe(second.changedAt);
  });

  test("an invalid record is refused before any file or row is written", async () => {
    const library = await openLibrary();
    const good = note("Fine");
    const bad = { ...note("Broken"), appearance: { dominantColor: "red" } };
    await expect(library.items.saveItemsWithFiles([
      { item: good, files: [{ path: "files/original.txt", bytes: new Uint8Array([1]) }] },
      { item: bad, files: [] },
    ])).rejects.toThrow(ITEMS_NOT_SAVED_ERROR);
    expect(existsSync(join(host.libraryFolder, "items"))).toBe(false);
    expect(await rows(library, "SELECT count(*) FROM items")).toEqual([[0]]);
  });

  test("a save queued after failed writes still lands", async () => {
    const library = await openLibrary();
    const failedSave = library.items.saveItems([{ ...note("Bad"), status: "gone" as never }]);
    const failedWrite = library.database.enqueueWrite(() =>
      library.database.executeTransaction([{ sql: "INSERT INTO items (id) VALUES (?)", params: ["x"] }]),
    );
    vi.spyOn(console, "error").mockImplementation(() => {});
    const good = note("Lands");
    const save = library.items.saveItems([good]);
    await expect(failedSave).rejects.toThrow(ITEMS_NOT_SAVED_ERROR);
    await expect(failedWrite).rejects.toMatch(/^Library index: /);
    await expect(save).resolves.toBeUndefined();
    await expectFolderAndRowsAgree(library, [good.id]);
  });

  test("a delete whose rows failed leaves the folders gone; a second delete completes it", async () => {
    const library = await openLibrary();
    const a = note("One", { tags: ["solo"] });
    const b = note("Two");
    await library.items.saveItems([a, b]);
    vi.spyOn(console, "error").mockImplementation(() => {});
    library.driver.failNextTransaction = true;
    await expect(library.items.permanentlyDeleteItems([a.id, b.id])).rejects.toBe("Library index: disk I/O error");
    expect(existsSync(join(host.libraryFolder, "items", a.id))).toBe(false);
    expect(await rows(library, "SELECT count(*) FROM items")).toEqual([[2]]);

    await expect(library.items.permanentlyDeleteItems([a.id, b.id])).resolves.toBe(2);
    expect(await rows(library, "SELECT count(*) FROM items")).toEqual([[0]]);
    expect(await rows(library, "SELECT count(*) FROM tags")).toEqual([[0]]);
    const tombstones = await rows(library, "SELECT entity, entity_id FROM deletions");
    expect(tombstones.map((row) => row.join(":")).sort()).toEqual([`item:${a.id}`, `item:${b.id}`].sort());
  });

  test("writes with nothing to change send nothing: an unchanged status, no ids, no records", async () => {
    const library = await openLibrary();
    const a = note("Same");
    await library.items.saveItems([a]);
    const before = itemJson(a.id).changedAt;
    library.driver.transactions.length = 0;
    await library.items.setStatus([a.id], "active");
    await library.items.changeItems([], (record) => record);
    await library.items.saveItems([]);
    await expect(library.items.permanentlyDeleteItems([])).resolves.toBe(0);
    await expect(library.items.getItemsByIds([])).resolves.toEqual([]);
    expect(library.driver.transactions).toEqual([]);
    expect(itemJson(a.id).changedAt).toBe(before);
  });

  test("emptying the trash deletes only trashed items", async () => {
    const library = await openLibrary();
    const kept = note("Kept");
    const gone = [note("Gone 1", { status: "trash" }), note("Gone 2", { status: "trash" })];
    await library.items.saveItems([kept, ...gone]);
    await library.items.emptyTrash();
    expect((await rows(library, "SELECT id FROM items")).flat()).toEqual([kept.id]);
    expect(await rows(library, "SELECT count(*) FROM deletions")).toEqual([[2]]);
  });
});

describe("tags and collections", () => {
  test("tags differing only in case and spacing share one implied row, which goes with its last item", async () => {
    const library = await openLibrary();
    const a = note("A", { tags: ["  Deep   Work "] });
    const b = note("B", { tags: ["deep WORK"] });
    await library.items.saveItems([a]);
    await library.items.saveItems([b]);
    const tagRows = await rows(library, "SELECT id, name, normalized_name, changed_at FROM tags");
    expect(tagRows).toHaveLength(1);
    expect(tagRows[0].slice(1)).toEqual(["Deep Work", "deep work", null]);
    expect(await rows(library, "SELECT item_id FROM item_tags WHERE tag_id = ? ORDER BY item_id", [tagRows[0][0]])).toEqual([[a.id], [b.id]]);
    expect((await library.items.getItem(b.id))!.tags).toEqual(["Deep Work"]);

    await library.items.changeItem(a.id, (record) => ({ ...record, tags: [] }));
    expect(await rows(library, "SELECT count(*) FROM tags")).toEqual([[1]]);
    await library.items.permanentlyDeleteItems([b.id]);
    expect(await rows(library, "SELECT count(*) FROM tags")).toEqual([[0]]);
  });

  test("a tag named in tags.json stays without items; read-back tags follow their keys", async () => {
    const library = await openLibrary();
    const a = note("A", { tags: ["zebra", "Apple", "mango"] });
    await library.items.saveItems([a]);
    expect((await library.items.getItem(a.id))!.tags).toEqual(["Apple", "mango", "zebra"]);
    await execute(library, "UPDATE tags SET changed_at = ? WHERE normalized_name = ?", [`2026-01-01T00:00:00.000Z#${DEVICE}`, "mango"]);
    await library.items.permanentlyDeleteItems([a.id]);
    expect(await rows(library, "SELECT name FROM tags")).toEqual([["mango"]]);
  });

  test("a missing collection id gets no membership but stays in collection_ids_json", async () => {
    const library = await openLibrary();
    await addCollection(library, "c1");
    const a = note("A", { collectionIds: ["ghost", "c1"] });
    await library.items.saveItems([a]);
    expect(await rows(library, "SELECT collection_id FROM collection_items")).toEqual([["c1"]]);
    expect(await rows(library, "SELECT collection_ids_json FROM items")).toEqual([['["ghost","c1"]']]);
    expect((await library.items.getItem(a.id))!.collectionIds).toEqual(["ghost", "c1"]);
    expect(itemJson(a.id).collectionIds).toEqual(["ghost", "c1"]);
  });

  test("an edit keeps the id of a collection that has not arrived yet, which the item joins once it exists", async () => {
    const library = await openLibrary();
    const early = note("Named early", { collectionIds: ["col-X"] });
    const moved = note("Moved away", { collectionIds: ["col-X"] });
    await library.items.saveItems([early, moved]);
    await library.items.changeItem(early.id, (record) => ({ ...record, favorite: !record.favorite }));
    await library.items.changeItem(moved.id, (record) => ({ ...record, collectionIds: ["c1"] }));
    expect(itemJson(early.id).collectionIds).toEqual(["col-X"]);
    expect(itemJson(moved.id).collectionIds).toEqual(["c1"]);

    await library.database.enqueueWrite(() =>
      applyCollectionEntries(library.storage, [
        ["col-X", { id: "col-X", name: "X", description: "", icon: "folder", createdAt: "2026-03-01T00:00:00.000Z", changedAt: `2026-03-01T00:00:00.000Z#${DEVICE}` }],
      ]),
    );
    expect(await rows(library, "SELECT item_id FROM collection_items WHERE collection_id = 'col-X'")).toEqual([[early.id]]);
    expect((await library.items.getItem(moved.id))!.collectionIds).toEqual(["c1"]);
  });

  test("two windows saving the same new tag at once both land on one tag row", async () => {
    for (let round = 0; round < 5; round++) {
      const main = await openLibrary();
      const settings = await openLibrary();
      // Both transactions are built before either is sent.
      let release!: () => void;
      const bothBuilt = new Promise<void>((resolve) => (release = resolve));
      let built = 0;
      for (const window of [main, settings]) {
        const send = window.driver.executeTransaction.bind(window.driver);
        window.driver.executeTransaction = async (statements) => {
          if (++built === 2) release();
          await bothBuilt;
          return send(statements);
        };
      }
      const tag = `Fresh ${round}`;
      const a = note(`A ${round}`, { tags: [tag] });
      const b = note(`B ${round}`, { tags: [tag.toUpperCase()] });
      await Promise.all([main.items.saveItems([a]), settings.items.saveItems([b])]);
      const tagRows = await rows(main, "SELECT id FROM tags WHERE normalized_name = ?", [tag.toLowerCase()]);
      expect(tagRows).toHaveLength(1);
      expect(await rows(main, "SELECT item_id FROM item_tags WHERE tag_id = ? ORDER BY item_id", [tagRows[0][0]])).toEqual(
        [[a.id], [b.id]].sort(),
      );
    }
  });

  test("a tag row or collection removed by another window after the statements were built doesn't fail the save", async () => {
    const library = await openLibrary();
    await addCollection(library, "c1");
    await library.items.saveItems([note("Holder", { tags: ["shared"] })]);
    const holder = (await rows(library, "SELECT id FROM items"))[0][0] as string;
    const send = library.driver.executeTransaction.bind(library.driver);
    library.driver.executeTransaction = async (statements) => {
      library.driver.executeTransaction = send;
      // The other window lets go of the tag and deletes the collection in between.
      await send([
        { sql: "DELETE FROM item_tags", params: [] },
        { sql: "DELETE FROM tags", params: [] },
        { sql: "DELETE FROM collection_items", params: [] },
        { sql: "DELETE FROM collections", params: [] },
      ]);
      return send(statements);
    };
    const a = note("Late", { tags: ["Shared"], collectionIds: ["c1"] });
    await library.items.saveItems([a]);
    expect(await rows(library, "SELECT name FROM tags")).toEqual([["Shared"]]);
    expect((await library.items.getItem(a.id))!).toMatchObject({ tags: ["Shared"], collectionIds: ["c1"] });
    expect(await rows(library, "SELECT count(*) FROM collection_items")).toEqual([[0]]);
    expect((await library.items.getItem(holder))!.tags).toEqual([]);
  });

  test("suggested collections are stored as the record's list of names", async () => {
    const library = await openLibrary();
    const a = note("A", { suggestedCollections: ["Recipes", "Weekend trips"] });
    await library.items.saveItems([a]);
    expect(await rows(library, "SELECT suggested_collections_json FROM items")).toEqual([['["Recipes","Weekend trips"]']]);
    expect((await library.items.getItem(a.id))!.suggestedCollections).toEqual(["Recipes", "Weekend trips"]);
  });
});

describe("text holding half an emoji", () => {
  test("a save goes through: item.json keeps the half as an escape and the row holds U+FFFD", async () => {
    const library = await openLibrary();
    const pasted = note("Pasted \ud83d text", { note: "\ude00 alone", tags: [`${"x".repeat(119)}😀`, "half \ud83d"] });
    await library.items.saveItems([pasted]);
    const text = readFileSync(itemJsonPath(pasted.id), "utf8");
    expect(text).toContain("Pasted \\ud83d text");
    expect(text).toContain("\\ude00 alone");
    expect(await rows(library, "SELECT title, note FROM items")).toEqual([["Pasted \ufffd text", "\ufffd alone"]]);
    expect(await rows(library, "SELECT name FROM tags ORDER BY name")).toEqual([["half \ufffd"], ["x".repeat(119)]]);
  });
});

describe("tombstones", () => {
  test("deleting three items writes three tombstones under one stamp; a missing id deletes nothing", async () => {
    const library = await openLibrary();
    const three = [note("1"), note("2"), note("3")];
    await library.items.saveItems(three);
    await expect(library.items.permanentlyDeleteItems(three.map((item) => item.id))).resolves.toBe(3);
    const tombstones = await rows(library, "SELECT entity, changed_at FROM deletions");
    expect(tombstones).toHaveLength(3);
    expect(new Set(tombstones.map((row) => row[1])).size).toBe(1);
    expect(tombstones.every((row) => row[0] === "item" && String(row[1]).endsWith(`#${DEVICE}`))).toBe(true);

    library.driver.transactions.length = 0;
    await expect(library.items.permanentlyDeleteItems(["missing"])).resolves.toBe(0);
    expect(library.driver.transactions).toEqual([]);
  });

  test("saving an item removes its tombstone", async () => {
    const library = await openLibrary();
    const a = note("Back again");
    await library.items.saveItems([a]);
    await library.items.permanentlyDeleteItems([a.id]);
    expect(await rows(library, "SELECT count(*) FROM deletions")).toEqual([[1]]);
    await library.items.saveItems([a]);
    expect(await rows(library, "SELECT count(*) FROM deletions")).toEqual([[0]]);
  });
});

describe("records from elsewhere", () => {
  test("records written for sync keep their stamps and the keys another device wrote, and tell no listener", async () => {
    const library = await openLibrary();
    const heard = vi.fn();
    library.database.onLocalChange(heard);
    const stamp = "2026-02-02T02:02:02.002Z#dev_OtherDevice";
    const record = { ...note("From the other laptop"), changedAt: stamp, laterField: { kept: true } } as StoredItemRecord;
    await library.database.enqueueWrite(() => library.items.writeItemRecords([record]), "sync");
    expect(itemJson(record.id)).toEqual(JSON.parse(JSON.stringify(record)));
    expect(readFileSync(itemJsonPath(record.id), "utf8")).toBe(`${JSON.stringify(record, null, 2)}\n`);
    expect((await library.items.getItem(record.id))!.changedAt).toBe(stamp);
    expect(heard).not.toHaveBeenCalled();
  });

  test("received records without sizeBytes are written as received and their rows carry the computed size", async () => {
    const library = await openLibrary();
    const stamp = "2026-02-02T02:02:02.002Z#dev_OtherDevice";
    const { sizeBytes: _size, ...sizeless } = note("Arrived without a size");
    const received = { ...sizeless, changedAt: stamp } as StoredItemRecord;
    const other = { ...note("Arrived with one"), changedAt: stamp } as StoredItemRecord;
    await library.database.enqueueWrite(() => library.items.writeItemRecords([received, other]), "sync");
    expect(readFileSync(itemJsonPath(received.id), "utf8")).toBe(`${JSON.stringify(received, null, 2)}\n`);
    expect(itemJson(received.id)).not.toHaveProperty("sizeBytes");
    const [row] = await rows(library, "SELECT size_bytes, changed_at FROM items WHERE id = ?", [received.id]);
    expect(row).toEqual([_size, stamp]);
    expect((await library.items.getItemsByIds([received.id, other.id])).map((item) => item.id).sort()).toEqual([received.id, other.id].sort());
  });

  test("a received batch holding an invalid record is refused before any file is written", async () => {
    const library = await openLibrary();
    const fine = { ...note("Fine"), changedAt: "2026-02-02T02:02:02.002Z#dev_OtherDevice" } as StoredItemRecord;
    const broken = { ...fine, id: "broken", status: "lost" } as unknown as StoredItemRecord;
    await expect(library.database.enqueueWrite(() => library.items.writeItemRecords([fine, broken]), "sync")).rejects.toThrow(
      ITEMS_NOT_SAVED_ERROR,
    );
    expect(existsSync(itemJsonPath(fine.id))).toBe(false);
  });

  test("rows that fail the schema are refused as a batch", async () => {
    const library = await openLibrary();
    const fine = note("Fine");
    await library.items.saveItems([fine]);
    await execute(
      library,
      "INSERT INTO items (id, kind, title, content_json, appearance_json, size_bytes, collection_ids_json, created_at_ms, changed_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      ["broken", "note", "B", '{"kind":"nope"}', '{"dominantColor":"#cfc8b9"}', 1, "[]", 1, "s"],
    );
    await expect(library.items.getItemsByIds([fine.id, "broken"])).rejects.toThrow(ITEMS_NOT_READ_ERROR);
  });

  test("existing items are found by source identity in every status and while being prepared", async () => {
    const library = await openLibrary();
    const trashed = link("https://example.com/a?utm_source=x", { status: "trash" });
    const preparing = link("https://example.com/b");
    await library.items.saveItems([trashed, note("unrelated")]);
    await library.items.beginLinkCapture(preparing);
    const found = await library.items.findExistingItems([link("https://www.example.com/a"), link("https://example.com/b/")]);
    expect(found.map((item) => item.id).sort()).toEqual([trashed.id, preparing.id].sort());
    expect(found.find((item) => item.id === preparing.id)!.preparationState).toBe("preparing");
    await expect(library.items.findExistingItems([])).resolves.toEqual([]);
  });
});

describe("the preparing mark", () => {
  const fileChange = new Uint8Array([7, 7]);
  test.each<[string, boolean, (library: Library, id: string) => Promise<unknown>]>([
    ["changeItem", true, (library, id) => library.items.changeItem(id, (record) => ({ ...record, note: "x" }))],
    [
      "changeItemWithFiles",
      true,
      (library, id) =>
        library.items.changeItemWithFiles(id, [{ path: "files/page.html", bytes: fileChange }], (record) => ({ ...record, note: "x" })),
    ],
    ["saveItems", false, async (library, id) => library.items.saveItems([(await library.items.getItem(id))!])],
    ["changeItems", false, (library, id) => library.items.changeItems([id], (record) => ({ ...record, note: "x" }))],
    ["setStatus", false, (library, id) => library.items.setStatus([id], "archived")],
  ])("%s keeps the mark: %s", async (_name, kept, operation) => {
    const library = await openLibrary();
    const captured = link("https://example.com/article");
    await library.items.beginLinkCapture(captured, [{ path: "files/page.html", bytes: new Uint8Array([1]) }]);
    expect(itemJson(captured.id).preparing).toBe(true);
    expect(await library.items.listPreparingItemIds()).toEqual([captured.id]);

    const answer = await operation(library, captured.id);
    if (answer) expect((answer as LibraryItem).preparationState).toBe(kept ? "preparing" : null);
    expect(itemJson(captured.id).preparing).toBe(kept ? true : undefined);
    expect(await rows(library, "SELECT preparation_state FROM items")).toEqual([[kept ? "preparing" : null]]);
    await expectFolderAndRowsAgree(library, [captured.id]);
  });

  test("completing a preparation clears the mark and keeps the stored reminder; a missing id writes nothing", async () => {
    const library = await openLibrary();
    const captured = link("https://example.com/gig", { reminder: { at: "2026-05-01T10:00:00.000Z" } });
    await library.items.beginLinkCapture(captured);
    const done = await library.items.completeLinkPreparation(
      captured.id,
      { title: "The gig", reminder: { at: "2026-06-01T10:00:00.000Z" } },
      [{ path: "files/thumbnail.jpg", bytes: new Uint8Array([9]) }],
    );
    expect(done).toMatchObject({ title: "The gig", reminder: { at: "2026-05-01T10:00:00.000Z" }, preparationState: null });
    expect(readFileSync(join(host.libraryFolder, "items", captured.id, "files/thumbnail.jpg"))).toEqual(Buffer.from([9]));
    expect(itemJson(captured.id).preparing).toBeUndefined();
    expect(await library.items.listPreparingItemIds()).toEqual([]);

    library.driver.transactions.length = 0;
    await expect(library.items.completeLinkPreparation("missing", { title: "x" })).resolves.toBeNull();
    await expect(library.items.changeItem("missing", (record) => record)).resolves.toBeNull();
    await expect(library.items.changeItem(captured.id, () => null)).resolves.toBeNull();
    expect(library.driver.transactions).toEqual([]);
    expect(existsSync(join(host.libraryFolder, "items", "missing"))).toBe(false);
  });
});

describe("work lists", () => {
  test("only items whose stamp ends with this exact device id count as changed here", async () => {
    const first = await openLibrary("dev_Ab_c");
    const ids: Record<string, string> = {};
    for (const deviceId of ["dev_Ab_c", "dev_ab_c", "dev_AbXc", "xdev_Ab_c"]) {
      const repository = new ItemRepository({ ...first.storage, deviceId });
      const item = note(`Saved on ${deviceId}`);
      ids[deviceId] = item.id;
      await repository.saveItems([item]);
    }
    // The pattern match that the filter replaces would take all four as changed here.
    expect(await rows(first, "SELECT count(*) FROM items WHERE changed_at LIKE ?", ["%#dev_Ab_c"])).toEqual([[3]]);
    for (const deviceId of Object.keys(ids)) {
      const repository = new ItemRepository({ ...first.storage, deviceId });
      expect(await repository.listItemIdsChangedHere()).toEqual([ids[deviceId]]);
    }
  });

  test("each work list picks the items its job works on, oldest first", async () => {
    const library = await openLibrary();
    const other = new ItemRepository({ ...library.storage, deviceId: "dev_Other" });
    const audio: ItemContent = {
      kind: "audio",
      origin: "recording",
      name: "memo",
      extension: "m4a",
      mimeType: "audio/mp4",
      size: "1 KB",
      byteSize: 1024,
      durationSeconds: 2,
      waveform: [],
      url: "files/original.m4a",
    };
    const documentOf = (extension: string, text?: string): ItemContent => ({
      kind: "document",
      name: "report",
      extension,
      size: "1 KB",
      byteSize: 1024,
      url: `files/original.${extension.toLowerCase()}`,
      ...(text === undefined ? {} : { text }),
    });
    const post = (platform: "linkedin" | "x", text: string, xBookmark = false): ItemContent =>
      platform === "linkedin"
        ? { kind: "post", platform, post: { author: "Ada", handle: "ada", text } }
        : { kind: "post", platform, post: { author: "Ada", handle: "ada", text, ...(xBookmark ? { xBookmark: true as const } : {}) } };
    const fixtures = {
      audioNew: withContent(audio),
      audioOld: withContent(audio),
      audioArchived: withContent(audio, { status: "archived" }),
      pdf: withContent(documentOf("PDF")),
      pdfWithText: withContent(documentOf("pdf", "done")),
      zip: withContent(documentOf("zip")),
      indexing: note("I", { indexState: "indexing" }),
      waiting: note("W", { indexState: "waiting" }),
      fallbackLink: link("https://example.com/x", {
        sourceClassification: { normalizedUrl: "https://example.com/x", confidence: 0, decidedBy: "fallback", linkKind: "link", itemKind: "link" },
      }),
      plainLink: link("https://example.com/y"),
      modelLink: link("https://example.com/z", {
        sourceClassification: { normalizedUrl: "https://example.com/z", confidence: 0.9, decidedBy: "model", linkKind: "link", itemKind: "link" },
      }),
      pin: withContent({ kind: "image", src: "https://i.example.com/p.jpg", alt: "Pin" }, {
        sourceClassification: { normalizedUrl: "https://pinterest.com/pin/1", confidence: 1, decidedBy: "url", linkKind: "pinterest-pin", itemKind: "image" },
      }),
      oldLinkedin: withContent(post("linkedin", "Ada and 3 others: 12 comments on LinkedIn")),
      newLinkedin: withContent(post("linkedin", "A real post")),
      bookmark: withContent(post("x", "Look https://t.co/abc  here", true)),
      described: note("D", { indexText: "A description" }),
      trashedDescribed: note("TD", { indexText: "Gone", status: "trash" }),
    };
    // Creation times follow the order above, except that the first recording is the newest.
    const created = (records: ItemRecord[]) =>
      records.map((record, n) => ({ ...record, createdAt: new Date(Date.UTC(2026, 0, 1, 0, 0, n)).toISOString() }));
    for (const [name, record] of Object.entries(fixtures)) Object.assign(record, created(Object.values(fixtures))[Object.keys(fixtures).indexOf(name)]);
    fixtures.audioNew.createdAt = "2026-02-01T00:00:00.000Z";
    await library.items.saveItems(Object.values(fixtures));
    const elsewhere = { audio: withContent(audio), indexing: note("E", { indexState: "indexing" }), pdf: withContent(documentOf("md")) };
    await other.saveItems(created(Object.values(elsewhere)));
    const idsOf = (...names: (keyof typeof fixtures)[]) => names.map((name) => fixtures[name].id);

    expect(await library.items.listAudioToTranscribe()).toEqual(idsOf("audioOld", "audioNew"));
    expect(await library.items.listDocumentsToPrepare()).toEqual(idsOf("pdf"));
    expect(await library.items.listItemsToIndex(false)).toEqual(idsOf("indexing"));
    expect(await library.items.listItemsToIndex(true)).toEqual(idsOf("indexing", "waiting"));
    expect(await library.items.listEnrichableLinkIds()).toEqual(idsOf("fallbackLink", "plainLink", "pin"));
    expect(await library.items.listOldLinkedinPostIds()).toEqual(idsOf("oldLinkedin"));
    expect(await library.items.listItemsToEmbed()).toEqual([
      { id: fixtures.bookmark.id, embeddingText: "Post on X by Ada (@ada).\nLook here" },
      { id: fixtures.described.id, embeddingText: "A description" },
    ]);
    expect(await other.listItemIdsChangedHere()).toEqual(Object.values(elsewhere).map((item) => item.id));
  });

  test("an item is found by meaning while the index holds a vector for its current embedding text", async () => {
    const library = await openLibrary();
    const described = note("D", { indexText: "A sunny beach" });
    await library.items.saveItems([described]);
    const vector = new Uint8Array(new Float32Array(512).fill(0.5).buffer);
    const descriptionHash = await sha256Hex("A sunny beach");
    await library.embeddingIndex.upsert({ itemId: described.id, model: "m", descriptionHash, changedAt: "s", sha256: "x", vector });
    expect(await library.items.isFoundByMeaning(described)).toBe(true);
    expect(await library.items.isFoundByMeaning({ ...described, indexText: "A rainy beach" })).toBe(false);
    expect(await library.items.isFoundByMeaning(note("No text"))).toBe(false);
  });

  test("a record is storable when its stored fields pass validation", async () => {
    const library = await openLibrary();
    const record = note("A");
    expect(library.items.isStorableItemRecord({ ...record, changedAt: "x", preparationState: null, summary: null })).toBe(true);
    expect(library.items.isStorableItemRecord({ ...record, status: "lost" })).toBe(false);
  });
});
