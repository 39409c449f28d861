// Opening a library over the real test host: migrations, device id, the rebuild of an empty index
// from the folder, the welcome items of a brand-new library, and openings that overlap or were
// cut short.
import { existsSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, test, vi } from "vitest";
import { CountingDriver, useLibraryFixture, welcomePhotoBytes } from "../test/library-fixture";
import type { SqlStatement } from "./database/sql";
import type { EmbeddingStorage } from "./embeddings/embedding-index";
import type { ItemContent } from "./record/item-content";
import { openLibraryService, rebuildMarkerFile } from "./library-service";
import { itemSourceIdentity } from "./sources/source-identity";
import { welcomeNoteText, welcomePhotoCredit } from "./repositories/welcome-items";

const fixture = useLibraryFixture(["info", "warn", "error"]);

const migrationTransactions = 2;
const itemUpserts = (statements: SqlStatement[]) => statements.filter((s) => s.sql.startsWith('insert into "items"')).length;
const fileText = (value: unknown) => `${JSON.stringify(value, null, 2)}\n`;
const compactBytes = (value: unknown) => Buffer.byteLength(JSON.stringify(value));

function record(n: number, fields: Record<string, unknown> = {}) {
  return {
    id: `item-${String(n).padStart(4, "0")}`,
    title: `Saved note ${n}`,
    content: { kind: "note", note: { text: `Saved note ${n}` } },
    note: "",
    tags: [`Topic ${n % 7}`],
    collectionIds: n % 3 === 0 ? ["c-reading"] : [],
    createdAt: new Date(Date.UTC(2026, 0, 1) + n * 60_000).toISOString(),
    favorite: false,
    status: "active",
    appearance: { dominantColor: "#cfc8b9" },
    changedAt: `2026-01-02T00:00:00.000Z#dev_elsewhere${n}`,
    ...fields,
  };
}

function writeRecords(count: number): void {
  for (let n = 0; n < count; n++) {
    const r = record(n);
    fixture.writeFile(`items/${r.id}/item.json`, fileText(r));
  }
}

const readingCollection = {
  id: "c-reading",
  name: "Reading",
  description: "",
  icon: "folder",
  createdAt: "2026-01-01T00:00:00.000Z",
  changedAt: "2026-01-01T00:00:00.000Z#dev_elsewhere",
};

async function itemCount(): Promise<number> {
  return Number((await fixture.rows("SELECT count(*) FROM items"))[0][0]);
}

describe("a brand-new library", () => {
  test("gets migrations, a device id, one empty entry transaction and the three welcome items, byte for byte", async () => {
    const opening = fixture.opening();
    const before = Date.now();
    const library = await openLibraryService(opening);

    const device = fixture.readFile(".local/device.json");
    expect(device).toBe(JSON.stringify({ id: library.deviceId }));
    expect(library.deviceId).toMatch(/^dev_[1-9a-km-zA-HJ-NP-Z]{22}$/);
    expect(opening.driver.transactions[migrationTransactions]).toEqual([]);
    expect(existsSync(join(fixture.folder, rebuildMarkerFile))).toBe(false);

    const note = JSON.parse(fixture.readFile("items/welcome-note/item.json"));
    const openedAt = Date.parse(note.createdAt);
    expect(openedAt).toBeGreaterThanOrEqual(before);
    const iso = (secondsEarlier: number) => new Date(openedAt - secondsEarlier * 1000).toISOString();
    const photo = welcomePhotoBytes();

    const noteContent = { kind: "note", note: { text: welcomeNoteText, palette: "sand" } };
    const photoContent = {
      kind: "image",
      src: "files/original.jpg",
      alt: "A desk setup with a monitor showing warm orange stripes, a keyboard and a white chair",
      metadata: { width: 1200, height: 1600, mimeType: "image/jpeg", byteSize: photo.byteLength },
    };
    const entries = [
      "Read the welcome note",
      "Save something you want to keep",
      "Write yourself a quick note",
      "Start a collection",
      "Find something by describing it",
      "Open Quarn on your other devices",
    ];
    const listContent = {
      kind: "list",
      entries: entries.map((text, at) => ({ id: `welcome-checklist-${at + 1}`, text, checked: false })),
    };
    const common = { tags: [], collectionIds: [] };
    const expected = {
      "welcome-note": {
        id: "welcome-note",
        title: "Welcome to Quarn",
        content: noteContent,
        sizeBytes: compactBytes(noteContent),
        note: "",
        ...common,
        createdAt: iso(0),
        favorite: false,
        status: "active",
        appearance: { dominantColor: "#cfc8b9" },
      },
      "welcome-photo": {
        id: "welcome-photo",
        title: "A desk worth saving",
        content: photoContent,
        sizeBytes: photo.byteLength,
        note: `Photos, screenshots and videos live here too.\n\n${welcomePhotoCredit}`,
        ...common,
        createdAt: iso(1),
        favorite: false,
        status: "active",
        appearance: { dominantColor: "#d4d5d1", palette: ["#d4d5d1", "#11111a", "#604238", "#b2b1ab", "#bc5b2b"] },
      },
      "welcome-checklist": {
        id: "welcome-checklist",
        title: "Getting started with Quarn",
        content: listContent,
        sizeBytes: compactBytes(listContent),
        note: "",
        ...common,
        createdAt: iso(2),
        favorite: false,
        status: "active",
        appearance: { dominantColor: "#faf8f3" },
      },
    };

    const stamps: string[] = [];
    for (const [id, fields] of Object.entries(expected)) {
      const text = fixture.readFile(`items/${id}/item.json`);
      const changedAt = JSON.parse(text).changedAt as string;
      expect(changedAt.endsWith(`#${library.deviceId}`)).toBe(true);
      expect(text).toBe(fileText({ ...fields, changedAt }));
      stamps.push(changedAt);
    }
    expect([...stamps].sort()).toEqual(stamps);
    expect(new Uint8Array(readFileSync(join(fixture.folder, "items/welcome-photo/files/original.jpg")))).toEqual(photo);
    expect(welcomeNoteText.startsWith("# Welcome to Quarn\n")).toBe(true);

    const rows = await fixture.rows(
      `SELECT id, kind, title, note, body, content_json, appearance_json, size_bytes, created_at_ms, changed_at,
              status, favorite, preparation_state, collection_ids_json, source_identity
       FROM items ORDER BY created_at_ms DESC`,
    );
    expect(rows).toEqual(
      Object.values(expected).map((fields, at) => [
        fields.id,
        fields.content.kind,
        fields.title,
        fields.note,
        [welcomeNoteText, photoContent.alt, entries.join(" ")][at],
        JSON.stringify(fields.content),
        JSON.stringify(fields.appearance),
        fields.sizeBytes,
        Date.parse(fields.createdAt),
        stamps[at],
        "active",
        0,
        null,
        "[]",
        itemSourceIdentity({ id: fields.id, content: fields.content as ItemContent }),
      ]),
    );
    expect((await library.items.getItem("welcome-checklist"))?.content).toEqual(listContent);
  });

  test("a folder holding only a tag tombstone is not new: no welcome items, the tombstone becomes a deletion", async () => {
    fixture.writeFile("tags.json", fileText({ old: { changedAt: "2026-01-01T00:00:00.000Z#dev_x", deleted: true } }));
    await openLibraryService(fixture.opening());
    expect(await itemCount()).toBe(0);
    expect(await fixture.rows("SELECT entity, entity_id, changed_at FROM deletions")).toEqual([
      ["tag", "old", "2026-01-01T00:00:00.000Z#dev_x"],
    ]);
  });

  test("without a photo reader, or when the reader fails, the library opens without welcome items", async () => {
    await openLibraryService(fixture.opening({ welcomePhoto: false }));
    expect(await itemCount()).toBe(0);

    fixture.empty();
    const failing = fixture.opening();
    failing.readWelcomePhoto = async () => {
      throw new Error("no photo");
    };
    const library = await openLibraryService(failing);
    expect(await library.items.getItemsByIds(["welcome-note"])).toEqual([]);
    expect(console.error).toHaveBeenCalledWith("❌ Welcome items couldn't be added.", expect.any(Error));
  });

  test("a library whose embedding commands fail still opens, with meaning search off", async () => {
    const broken: EmbeddingStorage = {
      initialize: async () => {
        throw "Embedding index: unable to open database file";
      },
      readMetadata: async () => [],
      upsert: async () => {},
      remove: async () => {},
    };
    const library = await openLibraryService(fixture.opening({ embeddingStorage: broken }));
    expect(library.embeddingIndex.isAvailable()).toBe(false);
    expect(console.warn).toHaveBeenCalledWith("⚠️ Semantic search index unavailable; using local text search.", expect.anything());
    expect(await itemCount()).toBe(3);
  });

  test("two windows opening it at the same moment leave each welcome item once", async () => {
    const [a, b] = await Promise.all([openLibraryService(fixture.opening()), openLibraryService(fixture.opening())]);
    expect(await itemCount()).toBe(3);
    expect(readdirSync(join(fixture.folder, "items")).sort()).toEqual(["welcome-checklist", "welcome-note", "welcome-photo"]);
    expect((await a.items.getItemsByIds(["welcome-note"])).length).toBe(1);
    expect((await b.items.getItemsByIds(["welcome-photo"])).length).toBe(1);
  });
});

test("the page's one library opens over the desktop's storages as a library service", async () => {
  const { openPageLibrary } = await import("../pages/page-library");
  const library = await openPageLibrary();
  expect(await openPageLibrary()).toBe(library);
  expect(JSON.parse(fixture.readFile(".local/device.json")).id).toBe(library.deviceId);
  expect(await library.collections.listCollections()).toEqual([]);
  expect(library.sync).toBeDefined();
  expect(console.info).toHaveBeenCalledWith("📚 Desktop library opened.");
});

describe("rebuilding an empty index from the folder", () => {
  test("450 records go in 1 + 3 transactions (200, 200, 50) with no welcome items and nothing written to the folder", async () => {
    writeRecords(450);
    fixture.writeFile("collections.json", fileText({ "c-reading": readingCollection }));
    const before = fixture.readFile("items/item-0003/item.json");
    const opening = fixture.opening();
    await openLibraryService(opening);

    const rebuild = opening.driver.transactions.slice(migrationTransactions);
    expect(rebuild.map(itemUpserts)).toEqual([0, 200, 200, 50]);
    expect(await itemCount()).toBe(450);
    expect(await fixture.rows("SELECT count(*) FROM collection_items WHERE collection_id = 'c-reading'")).toEqual([[150]]);
    expect(await fixture.rows("SELECT count(*), count(DISTINCT normalized_name) FROM tags")).toEqual([[7, 7]]);
    expect(fixture.readFile("items/item-0003/item.json")).toBe(before);
    expect(existsSync(join(fixture.folder, "items/welcome-note"))).toBe(false);
    expect(existsSync(join(fixture.folder, rebuildMarkerFile))).toBe(false);
  });

  test("the progress counts the records read, then the records indexed once each slice is written", async () => {
    writeRecords(450);
    const seen: string[] = [];
    const opening = fixture.opening();
    await openLibraryService({ ...opening, onProgress: ({ step, done, total }) => seen.push(`${step} ${done}/${total}`) });
    expect(seen.filter((line) => line.startsWith("reading"))).toEqual(["reading 0/450", "reading 100/450", "reading 200/450", "reading 300/450", "reading 400/450", "reading 450/450"]);
    expect(seen.filter((line) => line.startsWith("indexing"))).toEqual(["indexing 0/450", "indexing 200/450", "indexing 400/450", "indexing 450/450"]);
    expect(seen.indexOf("indexing 0/450")).toBeGreaterThan(seen.indexOf("reading 450/450"));
  });

  test("each slice leaves before the next slice's statements are made, and only after the slice before it has ended", async () => {
    writeRecords(450);
    const opening = fixture.opening();
    const { driver } = opening;
    const events: string[] = [];
    const query = driver.queryRows.bind(driver);
    const execute = driver.executeTransaction.bind(driver);
    driver.queryRows = (statement) => {
      if (statement.sql.startsWith('select distinct "tag_id" from "item_tags"')) events.push("read linked tags");
      return query(statement);
    };
    driver.executeTransaction = async (statements) => {
      const upserts = itemUpserts(statements);
      if (upserts > 0) events.push(`send ${upserts}`);
      await execute(statements);
      if (upserts > 0) events.push(`done ${upserts}`);
    };
    await openLibraryService(opening);

    expect(events).toEqual([
      "read linked tags",
      "send 200",
      "read linked tags",
      "done 200",
      "send 200",
      "read linked tags",
      "done 200",
      "send 50",
      "done 50",
    ]);
    expect(await itemCount()).toBe(450);
  });

  test("records are used as stored: their stamps, the preparing mark, collection and tag tombstones; no item tombstones", async () => {
    const preparing = record(1, {
      content: { kind: "link", url: "https://example.com/a" },
      title: "example.com",
      preparing: true,
    });
    const plain = record(2);
    for (const r of [preparing, plain]) fixture.writeFile(`items/${r.id}/item.json`, fileText(r));
    fixture.writeFile(
      "collections.json",
      fileText({ gone: { changedAt: "2026-01-03T00:00:00.000Z#dev_x", deleted: true }, "c-reading": readingCollection }),
    );
    fixture.writeFile("tags.json", fileText({ "topic 2": { name: "Topic 2", changedAt: "2026-01-04T00:00:00.000Z#dev_x" } }));
    const library = await openLibraryService(fixture.opening());

    expect(await fixture.rows("SELECT id, changed_at, preparation_state, size_bytes FROM items ORDER BY id")).toEqual([
      [preparing.id, preparing.changedAt, "preparing", compactBytes(preparing.content)],
      [plain.id, plain.changedAt, null, compactBytes(plain.content)],
    ]);
    expect(await fixture.rows("SELECT entity, entity_id FROM deletions")).toEqual([["collection", "gone"]]);
    expect(await fixture.rows("SELECT name, changed_at FROM tags ORDER BY normalized_name")).toEqual([
      ["Topic 1", null],
      ["Topic 2", "2026-01-04T00:00:00.000Z#dev_x"],
    ]);
    expect(await library.collections.listCollections()).toEqual([{ id: "c-reading", name: "Reading", description: "", icon: "folder" }]);
    expect(fixture.readFile(`items/${preparing.id}/item.json`)).toBe(fileText(preparing));
  });

  test("records that don't match their folder, lack a stamp or fail validation are left out, their files untouched", async () => {
    const good = record(1);
    const bad = {
      "items/item-0002/item.json": fileText(record(2, { id: "item-other" })),
      "items/item-0003/item.json": fileText({ ...record(3), changedAt: undefined }),
      "items/item-0004/item.json": fileText(record(4, { content: { kind: "note" } })),
      "items/item-0005/item.json": fileText(record(5, { status: "lost" })),
      "items/item-0006/item.json": "{ not json",
    };
    fixture.writeFile(`items/${good.id}/item.json`, fileText(good));
    for (const [path, text] of Object.entries(bad)) fixture.writeFile(path, text);
    fixture.writeFile(
      "collections.json",
      fileText({
        broken: { id: "broken", name: 7 },
        undated: { ...readingCollection, id: "undated", createdAt: "someday" },
        bare: { id: "bare", name: "Bare", createdAt: "2026-01-01T00:00:00.000Z", changedAt: "2026-01-01T00:00:00.000Z#dev_x" },
        "c-reading": readingCollection,
      }),
    );

    await openLibraryService(fixture.opening());
    expect(await fixture.rows("SELECT id FROM items")).toEqual([[good.id]]);
    expect(await fixture.rows("SELECT id, description, icon FROM collections ORDER BY id")).toEqual([
      ["bare", "", "folder"],
      ["c-reading", "", "folder"],
    ]);
    for (const [path, text] of Object.entries(bad)) expect(fixture.readFile(path)).toBe(text);
    expect(existsSync(join(fixture.folder, "items/welcome-note"))).toBe(false);
  });

  test("slices hold 200 storable records each, however many records between them fail validation", async () => {
    for (let n = 0; n < 430; n++) {
      const r = n % 43 === 0 ? record(n, { status: "lost" }) : record(n);
      fixture.writeFile(`items/${r.id}/item.json`, fileText(r));
    }
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const opening = fixture.opening();
    await openLibraryService(opening);

    expect(opening.driver.transactions.slice(migrationTransactions).map(itemUpserts)).toEqual([0, 200, 200, 20]);
    expect(await itemCount()).toBe(420);
    const skipped = warn.mock.calls.filter(([message]) => message === "⚠️ Skipped item records that aren't valid.");
    expect(skipped).toHaveLength(1);
    expect((skipped[0][1] as { ids: string[] }).ids).toHaveLength(10);
    warn.mockRestore();
  });

  test("a record holding half an emoji and a tag cut before an emoji rebuild; the row holds U+FFFD", async () => {
    const longTag = `${"x".repeat(119)}😀`;
    const halves = record(1, { title: "Broken \ud83d", note: "tail \ude00", tags: [longTag] });
    // item.json as the record writer leaves it: the lone halves as \u escapes.
    const text = fileText(halves);
    expect(text).toContain("\\ud83d");
    fixture.writeFile(`items/${halves.id}/item.json`, text);
    // A tag that was cut between the halves of the pair and named so.
    const cutTag = `${"x".repeat(119)}\ud83d`;
    fixture.writeFile("tags.json", fileText({ [cutTag]: { name: cutTag, changedAt: "2026-01-04T00:00:00.000Z#dev_x" } }));
    const library = await openLibraryService(fixture.opening());
    expect(await fixture.rows("SELECT title, note FROM items")).toEqual([["Broken \ufffd", "tail \ufffd"]]);
    expect((await library.items.getItem(halves.id))!.tags).toEqual(["x".repeat(119)]);
    expect(await fixture.rows("SELECT name, normalized_name FROM tags ORDER BY name")).toEqual([
      ["x".repeat(119), "x".repeat(119)],
      [`${"x".repeat(119)}\ufffd`, `${"x".repeat(119)}\ufffd`],
    ]);
    expect(fixture.readFile(`items/${halves.id}/item.json`)).toBe(text);
  });

  test("undecodable tags.json and collections.json read as empty: the library opens and naming a tag sets the old file aside", async () => {
    writeRecords(2);
    const broken = Buffer.from('{\n  "caf\xe9": {"name": "Caf\xe9", "changedAt": "s"}\n}\n', "latin1");
    for (const file of ["tags.json", "collections.json"]) writeFileSync(join(fixture.folder, file), broken);
    const library = await openLibraryService(fixture.opening());
    expect(await itemCount()).toBe(2);
    await library.tags.createTag("Road trips");
    await library.collections.saveCollection({ id: "c1", name: "Trips", description: "", icon: "folder" });
    expect(Object.keys(JSON.parse(fixture.readFile("tags.json")))).toEqual(["road trips"]);
    expect(Object.keys(JSON.parse(fixture.readFile("collections.json")))).toEqual(["c1"]);
    const aside = readdirSync(fixture.folder).filter((name) => name.includes(".unreadable-"));
    expect(aside.map((name) => name.split(".")[0]).sort()).toEqual(["collections", "tags"]);
    for (const name of aside) expect(readFileSync(join(fixture.folder, name))).toEqual(broken);
  });

  test("an index holding only deletions is used unchanged", async () => {
    await openLibraryService(fixture.opening({ welcomePhoto: false }));
    const driver = new CountingDriver();
    await driver.executeTransaction([
      { sql: "INSERT INTO deletions (entity, entity_id, changed_at) VALUES ('item', 'old', '2026-01-01T00:00:00.000Z#dev_x')", params: [] },
    ]);
    writeRecords(3);
    const opening = fixture.opening();
    await openLibraryService(opening);
    expect(opening.driver.transactions).toHaveLength(migrationTransactions);
    expect(await itemCount()).toBe(0);
  });
});

describe("a rebuild cut short", () => {
  test.each([
    ["fails", "fail"],
    ["is killed", "hang"],
  ] as const)("when it %s half-way, the next opening completes it without welcome items", async (_name, fate) => {
    writeRecords(450);
    fixture.writeFile("collections.json", fileText({ "c-reading": readingCollection }));
    const first = fixture.opening();
    // The second slice (the fifth transaction, after two of migrations, the entries and the first
    // slice) and everything after it never lands.
    first.driver.fate = (_statements, number) => (number >= migrationTransactions + 3 ? fate : "send");
    const opened = openLibraryService(first);
    if (fate === "fail") await expect(opened).rejects.toBe("Library index: disk I/O error");
    else {
      await vi.waitFor(() => expect(first.driver.transactions).toHaveLength(migrationTransactions + 3), { timeout: 30_000 });
    }

    expect(await itemCount()).toBe(200);
    expect(existsSync(join(fixture.folder, rebuildMarkerFile))).toBe(true);

    const second = fixture.opening();
    const library = await openLibraryService(second);
    expect(await itemCount()).toBe(450);
    expect(second.driver.transactions.slice(migrationTransactions).map(itemUpserts)).toEqual([0, 200, 50]);
    expect(existsSync(join(fixture.folder, rebuildMarkerFile))).toBe(false);
    expect(await library.items.getItemsByIds(["welcome-note"])).toEqual([]);
    expect(await fixture.rows("SELECT count(*) FROM collection_items")).toEqual([[150]]);

    const third = fixture.opening();
    await openLibraryService(third);
    expect(third.driver.transactions).toHaveLength(migrationTransactions);
  });

  test("a resumed rebuild leaves a row newer than its record alone", async () => {
    writeRecords(3);
    const first = fixture.opening();
    first.driver.fate = (statements) => (itemUpserts(statements) > 0 ? "fail" : "send");
    await expect(openLibraryService(first)).rejects.toBeDefined();
    const newer = "2027-01-01T00:00:00.000Z#dev_here";
    await new CountingDriver().executeTransaction([
      { sql: "INSERT INTO items (id, kind, title, content_json, appearance_json, size_bytes, collection_ids_json, created_at_ms, changed_at) VALUES ('item-0001', 'note', 'Newer', '{}', '{}', 2, '[]', 0, ?)", params: [newer] },
    ]);
    await openLibraryService(fixture.opening());
    expect(await fixture.rows("SELECT id, changed_at FROM items ORDER BY id")).toEqual([
      ["item-0000", record(0).changedAt],
      ["item-0001", newer],
      ["item-0002", record(2).changedAt],
    ]);
  });

  test("two windows opening a tagged 450-record folder at once, and again while a rebuild was left unfinished, leave no duplicates", async () => {
    writeRecords(450);
    const [a, b] = await Promise.all([openLibraryService(fixture.opening()), openLibraryService(fixture.opening())]);
    expect(a.deviceId).toBeDefined();
    expect(b.deviceId).toBeDefined();
    expect(await itemCount()).toBe(450);
    expect(await fixture.rows("SELECT count(*), count(DISTINCT normalized_name) FROM tags")).toEqual([[7, 7]]);
    expect(await fixture.rows("SELECT count(*) FROM item_tags")).toEqual([[450]]);

    await new CountingDriver().executeTransaction([{ sql: "DELETE FROM item_tags WHERE item_id >= 'item-0100'", params: [] }]);
    await new CountingDriver().executeTransaction([{ sql: "DELETE FROM items WHERE id >= 'item-0100'", params: [] }]);
    fixture.writeFile(rebuildMarkerFile, "{}");
    await Promise.all([openLibraryService(fixture.opening()), openLibraryService(fixture.opening())]);
    expect(await itemCount()).toBe(450);
    expect(await fixture.rows("SELECT count(*) FROM item_tags")).toEqual([[450]]);
    expect(existsSync(join(fixture.folder, rebuildMarkerFile))).toBe(false);
    expect(existsSync(join(fixture.folder, "items/welcome-note"))).toBe(false);
  });
});
