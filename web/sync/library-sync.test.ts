// Two libraries on their own hosts syncing through one stand-in iCloud Drive folder, over the
// real file commands, SQLite and embedding index.
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, beforeEach, describe, expect, test, vi } from "vitest";
import { encodeItemEmbedding } from "../library/folder/embedding-file";
import type { StoredItemRecord } from "../library/folder/folder-records";
import { validateItemRecord } from "../library/record/item-record";
import { SyncScheduler, type SyncMethod } from "./sync-status";
import { FolderCloud, startSyncDevices, TestCloud, type Device, type SyncDevices } from "../test/sync-devices";

let devices: SyncDevices;
let A: Device;
let B: Device;

beforeAll(async () => {
  devices = await startSyncDevices();
}, 30_000);

afterAll(async () => {
  await devices?.stop();
});

beforeEach(async () => {
  vi.restoreAllMocks();
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
  devices.reset();
  A = await devices.open("dev_A");
  B = await devices.open("dev_B");
});

function note(id: string, text: string, changedAt: string): StoredItemRecord {
  const record = validateItemRecord({
    id,
    title: text,
    content: { kind: "note", note: { text } },
    note: "",
    tags: [],
    collectionIds: [],
    createdAt: "2026-01-01T00:00:00.000Z",
    favorite: false,
    status: "active",
    appearance: { dominantColor: "#cfc8b9" },
  });
  if (!record) throw new Error("invalid fixture record");
  return { ...record, changedAt };
}

function put(device: Device, ...records: StoredItemRecord[]) {
  return device.library.database.enqueueWrite(() => device.library.items.writeItemRecords(records));
}

function sync(device: Device, cloud = new TestCloud(device.remote())) {
  return device.library.sync.syncWith(cloud);
}

async function titleOf(device: Device, id: string): Promise<string | null> {
  return (await device.library.items.getItem(id))?.title ?? null;
}

const cloudPath = (path: string) => join(devices.cloudFolder, path);

function writeItemFile(device: Device, id: string, name: string, data: string | Uint8Array) {
  mkdirSync(join(device.host.libraryFolder, `items/${id}/files`), { recursive: true });
  writeFileSync(join(device.host.libraryFolder, `items/${id}/files/${name}`), data);
}
const cloudManifest = () => JSON.parse(readFileSync(cloudPath("library.json"), "utf8"));

async function itemTombstones(device: Device): Promise<string[]> {
  const rows = await device.library.database.driver.queryRows({ sql: "SELECT entity_id FROM deletions WHERE entity = 'item' ORDER BY entity_id", params: [] });
  return rows.map((row) => String(row[0]));
}

const fiveNotes = () => Array.from({ length: 5 }, (_, n) => note(`n${n}`, `Note ${n}`, `2026-02-0${n + 1}T00:00:00.000Z#dev_A`));

describe("switching the cloud", () => {
  let driveFolder: string;
  let drive: FolderCloud;

  beforeAll(() => {
    driveFolder = mkdtempSync(join(tmpdir(), "quarn-drive-"));
    drive = new FolderCloud(driveFolder);
  });

  beforeEach(() => drive.clear());

  afterAll(() => rmSync(driveFolder, { recursive: true, force: true }));

  const driveManifest = () => JSON.parse(readFileSync(join(driveFolder, "library.json"), "utf8"));
  const onDrive = (device: Device) => device.library.sync.syncWith(new TestCloud(drive));

  test("one device: a deletion made while on iCloud reaches the Drive when it switches back", async () => {
    await put(A, ...fiveNotes());
    expect(await onDrive(A)).toEqual({ uploaded: 5, downloaded: 0 });
    expect(await sync(A)).toEqual({ uploaded: 5, downloaded: 0 });
    await A.library.items.permanentlyDeleteItems(["n2"]);
    await sync(A);
    expect(Object.keys(cloudManifest().deleted)).toEqual(["n2"]);

    const back = new TestCloud(drive);
    expect(await A.library.sync.syncWith(back)).toEqual({ uploaded: 1, downloaded: 0 });
    expect(back.count("delete", /^items\/n2$/)).toBe(1);
    expect(await titleOf(A, "n2")).toBe(null);
    expect(Object.keys(driveManifest().items).sort()).toEqual(["n0", "n1", "n3", "n4"]);
    expect(Object.keys(driveManifest().deleted)).toEqual(["n2"]);
    expect(existsSync(join(driveFolder, "items/n2"))).toBe(false);
    // Back and forth once more: nothing moves and the item stays deleted.
    expect(await sync(A)).toEqual({ uploaded: 0, downloaded: 0 });
    expect(await onDrive(A)).toEqual({ uploaded: 0, downloaded: 0 });
    expect(await titleOf(A, "n2")).toBe(null);
    expect(await itemTombstones(A)).toEqual(["n2"]);
  });

  test.each([["the deleting device first"], ["the device that was off first"]])(
    "two devices move to a fresh cloud after a deletion one of them never saw, %s",
    async (order) => {
      await put(A, ...fiveNotes());
      await onDrive(A);
      expect(await onDrive(B)).toEqual({ uploaded: 0, downloaded: 5 });
      // B is off while A deletes on the Drive.
      await A.library.items.permanentlyDeleteItems(["n2"]);
      await onDrive(A);
      expect(Object.keys(driveManifest().deleted)).toEqual(["n2"]);

      const [first, second] = order === "the deleting device first" ? [A, B] : [B, A];
      await sync(first);
      await sync(second);
      await sync(first);
      await sync(second);
      for (const device of [A, B]) {
        expect(await titleOf(device, "n2")).toBe(null);
        expect(await titleOf(device, "n1")).toBe("Note 1");
      }
      expect(Object.keys(cloudManifest().items).sort()).toEqual(["n0", "n1", "n3", "n4"]);
      // And back to the Drive: still deleted on both, nothing comes back.
      await onDrive(B);
      await onDrive(A);
      for (const device of [A, B]) expect(await titleOf(device, "n2")).toBe(null);
      expect(Object.keys(driveManifest().items).sort()).toEqual(["n0", "n1", "n3", "n4"]);
    },
  );

  test("an item deleted in the cloud keeps its tombstone here, which takes the cloud's stamp", async () => {
    await put(A, note("n1", "Shared", "2026-02-01T00:00:00.000Z#dev_A"));
    await sync(A);
    await sync(B);
    await B.library.items.permanentlyDeleteItems(["n1"]);
    await sync(B);
    expect(await sync(A)).toEqual({ uploaded: 0, downloaded: 1 });
    expect(await itemTombstones(A)).toEqual(["n1"]);
    const [row] = await A.library.database.driver.queryRows({ sql: "SELECT changed_at FROM deletions WHERE entity_id = 'n1'", params: [] });
    expect(row[0]).toBe(cloudManifest().deleted.n1);
    expect(await sync(A)).toEqual({ uploaded: 0, downloaded: 0 });
  });
});

describe("stamps from outside", () => {
  const good = "2026-03-01T00:00:00.000Z#dev_A";
  const newer = "2026-03-02T00:00:00.000Z#dev_X";

  function writeCloudRecord(record: StoredItemRecord, files: string[] = []) {
    mkdirSync(cloudPath(`items/${record.id}/files`), { recursive: true });
    writeFileSync(cloudPath(`items/${record.id}/item.json`), `${JSON.stringify({ ...record, files })}\n`);
  }

  function stampWarnings(): number {
    return vi.mocked(console.warn).mock.calls.filter(([text]) => String(text).includes("stamp isn't a change stamp")).length;
  }

  test.each([
    ["items", { items: { n1: "zzz" } }, "zzz"],
    ["deleted", { deleted: { n1: "zzz" } }, null],
    ["a record", { items: { n1: newer } }, "zzz"],
  ] as const)("a malformed stamp in %s is skipped with one warning line and the local edit wins", async (_case, listing, recordStamp) => {
    await put(A, note("n1", "Mine", good));
    if (recordStamp) writeCloudRecord(note("n1", "Theirs", recordStamp));
    writeFileSync(cloudPath("library.json"), `${JSON.stringify(listing)}\n`);
    await sync(A);
    expect(await titleOf(A, "n1")).toBe("Mine");
    expect(stampWarnings()).toBe(1);
    // The next local edit reaches the cloud and stays.
    await A.library.items.changeItem("n1", (record) => ({ ...record, content: { kind: "note", note: { text: "Edited" } } }));
    await sync(A);
    await sync(A);
    expect(await titleOf(A, "n1")).toBe("Edited");
    const stamp = cloudManifest().items.n1;
    expect(stamp.startsWith("2026-") && stamp.endsWith("#dev_A")).toBe(true);
    expect(await sync(B)).toEqual({ uploaded: 0, downloaded: 1 });
    expect(await titleOf(B, "n1")).toBe("Edited");
  });

  test("one warning line per read, naming the entries; a manifest Quarn wrote again has none", async () => {
    await put(A, note("n1", "Mine", good));
    writeFileSync(cloudPath("library.json"), `${JSON.stringify({ items: { n1: "zzz", n2: "~" }, deleted: { n3: "9" } })}\n`);
    await sync(A);
    const lines = vi.mocked(console.warn).mock.calls.filter(([text]) => String(text).includes("stamp isn't a change stamp"));
    expect(lines).toHaveLength(1);
    expect(lines[0][1]).toEqual({ count: 3, keys: ["items/n1", "items/n2", "deleted/n3"] });
    await sync(A);
    expect(stampWarnings()).toBe(1);
  });

  test("a malformed stamp on a cloud embedding is never compared: the local embedding stays and is sent", async () => {
    await put(A, note("n1", "One", good));
    const values = Array.from({ length: 512 }, (_, n) => n / 512);
    const mine = await encodeItemEmbedding("n1", "test-model", "hash", "2026-03-03T00:00:00.000Z#dev_A", values);
    writeItemFile(A, "n1", "embedding.json", mine.bytes);
    await A.library.embeddingIndex.upsert(mine.embedding);
    const theirs = await encodeItemEmbedding("n1", "test-model", "other", "zzz", values.map((v) => 1 - v));
    writeCloudRecord(note("n1", "One", good));
    writeFileSync(cloudPath("items/n1/files/embedding.json"), theirs.bytes);
    writeFileSync(
      cloudPath("library.json"),
      `${JSON.stringify({ items: { n1: good }, embeddings: { n1: { changedAt: "zzz", sha256: theirs.embedding.sha256 } } })}\n`,
    );
    expect(await sync(A)).toEqual({ uploaded: 1, downloaded: 0 });
    expect(readFileSync(join(A.host.libraryFolder, "items/n1/files/embedding.json"))).toEqual(Buffer.from(mine.bytes));
    expect(readFileSync(cloudPath("items/n1/files/embedding.json"))).toEqual(Buffer.from(mine.bytes));
    expect(cloudManifest().embeddings.n1.changedAt).toBe("2026-03-03T00:00:00.000Z#dev_A");
  });
});

describe("convergence", () => {
  test("both sides empty: one read of library.json, nothing moved, nothing written", async () => {
    const cloud = new TestCloud(A.remote());
    expect(await sync(A, cloud)).toEqual({ uploaded: 0, downloaded: 0 });
    expect(cloud.calls).toEqual([{ kind: "download", path: "library.json" }]);
    expect(existsSync(cloudPath("library.json"))).toBe(false);
  });

  test("an edit on one side reaches the other, and a third run moves nothing", async () => {
    await A.library.items.saveItems([note("n1", "First", "")]);
    writeItemFile(A, "n1", "photo.jpg", "picture bytes");
    expect(await sync(A)).toEqual({ uploaded: 1, downloaded: 0 });
    expect(await sync(B)).toEqual({ uploaded: 0, downloaded: 1 });
    expect(await titleOf(B, "n1")).toBe("First");
    expect(readFileSync(join(B.host.libraryFolder, "items/n1/files/photo.jpg"), "utf8")).toBe("picture bytes");
    const cloud = new TestCloud(A.remote());
    expect(await sync(A, cloud)).toEqual({ uploaded: 0, downloaded: 0 });
    expect(cloud.calls).toEqual([{ kind: "download", path: "library.json" }]);
    const record = JSON.parse(readFileSync(cloudPath("items/n1/item.json"), "utf8"));
    expect(Object.keys(record).at(-1)).toBe("files");
    expect(record.files).toEqual(["photo.jpg"]);
    expect(readFileSync(cloudPath("library.json"), "utf8").endsWith("}\n")).toBe(true);
  });

  test("edits on both sides: the greater stamp wins the whole item", async () => {
    await put(A, note("n1", "Old", "2026-02-01T00:00:00.000Z#dev_A"));
    await sync(A);
    await sync(B);
    await put(A, note("n1", "From A", "2026-02-02T00:00:00.000Z#dev_A"));
    await put(B, note("n1", "From B", "2026-02-03T00:00:00.000Z#dev_B"));
    await sync(A);
    await sync(B);
    await sync(A);
    expect(await titleOf(A, "n1")).toBe("From B");
    expect(await titleOf(B, "n1")).toBe("From B");
  });

  test.each([
    ["the deletion is newer", "2026-03-01T00:00:00.000Z#dev_A", "2026-03-02T00:00:00.000Z#dev_B", null],
    ["the edit is newer", "2026-03-03T00:00:00.000Z#dev_A", "2026-03-02T00:00:00.000Z#dev_B", "Edited"],
  ])("delete against edit when %s", async (_case, editStamp, deleteStamp, expected) => {
    await put(A, note("n1", "Shared", "2026-02-01T00:00:00.000Z#dev_A"));
    await sync(A);
    await sync(B);
    await put(A, note("n1", "Edited", editStamp));
    await B.library.database.enqueueWrite(async () => {
      await B.library.database.executeTransaction([
        ...(await B.library.items.removeItemsFromLibrary(["n1"])),
        { sql: "INSERT INTO deletions (entity, entity_id, changed_at) VALUES ('item', 'n1', ?)", params: [deleteStamp] },
      ]);
    });
    await sync(B);
    await sync(A);
    await sync(B);
    expect(await titleOf(A, "n1")).toBe(expected);
    expect(await titleOf(B, "n1")).toBe(expected);
  });

  test("a same-millisecond tie goes to the greater device id", async () => {
    await put(A, note("n1", "From A", "2026-04-01T00:00:00.000Z#dev_A"));
    await put(B, note("n1", "From B", "2026-04-01T00:00:00.000Z#dev_B"));
    await sync(A);
    await sync(B);
    await sync(A);
    expect(await titleOf(A, "n1")).toBe("From B");
  });

  test("a deletion never uploaded leaves the cloud untouched and stays on this device", async () => {
    await A.library.items.saveItems([note("n1", "Short-lived", "")]);
    await A.library.items.permanentlyDeleteItems(["n1"]);
    const cloud = new TestCloud(A.remote());
    expect(await sync(A, cloud)).toEqual({ uploaded: 0, downloaded: 0 });
    expect(cloud.count("upload") + cloud.count("delete")).toBe(0);
    expect(await itemTombstones(A)).toEqual(["n1"]);
  });
});

describe("the manifest", () => {
  test.each([
    ["not JSON", "{not json"],
    ["not an object", "[1, 2]"],
    ["with a member that is not an object", '{"items": 5}'],
  ])("a library.json %s fails the run and no deleted item comes back", async (_case, text) => {
    await put(A, note("n1", "Kept", "2026-01-05T00:00:00.000Z#dev_A"));
    writeFileSync(cloudPath("library.json"), text);
    await expect(sync(A)).rejects.toThrow("Quarn couldn't read library.json in iCloud Drive.");
    expect(readFileSync(cloudPath("library.json"), "utf8")).toBe(text);
  });

  test("a library.json with a member nested 200,000 deep gets the sentence of any unreadable manifest, in either cloud", async () => {
    await put(A, note("n1", "Kept", "2026-01-05T00:00:00.000Z#dev_A"));
    const deep = "[".repeat(200_000) + "]".repeat(200_000);
    const text = `{"collections":{"c1":${deep}}}`;
    writeFileSync(cloudPath("library.json"), text);
    await expect(sync(A)).rejects.toThrow(/^Quarn couldn't read library\.json in iCloud Drive\.$/);
    expect(readFileSync(cloudPath("library.json"), "utf8")).toBe(text);
    const driveFolder = mkdtempSync(join(tmpdir(), "quarn-drive-"));
    try {
      writeFileSync(join(driveFolder, "library.json"), text);
      await expect(A.library.sync.syncWith(new FolderCloud(driveFolder))).rejects.toThrow(/^Quarn couldn't read library\.json in Google Drive\.$/);
    } finally {
      rmSync(driveFolder, { recursive: true, force: true });
    }
  });

  test("a library.json that is only a placeholder fails the run, and the next run honours its deletions", async () => {
    await put(A, note("n1", "Deleted elsewhere", "2026-01-05T00:00:00.000Z#dev_A"));
    const manifest = '{"items":{},"deleted":{"n1":"2026-01-06T00:00:00.000Z#dev_B"}}\n';
    writeFileSync(cloudPath(".library.json.icloud"), manifest);
    await expect(sync(A)).rejects.toThrow("library.json");
    // The stand-in's download request has made the file; nothing of this run replaced it.
    expect(readFileSync(cloudPath("library.json"), "utf8")).toBe(manifest);
    expect(await sync(A)).toEqual({ uploaded: 0, downloaded: 1 });
    expect(await titleOf(A, "n1")).toBe(null);
  });

  test("unknown keys are kept, written last, and entries keep their order", async () => {
    writeFileSync(
      cloudPath("library.json"),
      '{"phone":{"x":1},"tags":{"zeta":{"name":"Zeta","changedAt":"2026-01-01T00:00:00.000Z#dev_P"},"2024":{"name":"2024","changedAt":"2026-01-01T00:00:00.000Z#dev_P"}}}',
    );
    await put(A, note("n1", "One", "2026-01-05T00:00:00.000Z#dev_A"));
    await sync(A);
    const text = readFileSync(cloudPath("library.json"), "utf8");
    expect(text.indexOf('"zeta"')).toBeLessThan(text.indexOf('"2024"'));
    expect(text).toMatch(/^\{"items":\{"n1":.*\},"deleted":\{\},"embeddings":\{\},"collections":\{\},"tags":\{.*\},"phone":\{"x":1\}\}\n$/);
  });

  test("hostile cloud entries are skipped and nothing is written outside the library", async () => {
    const stamp = "2026-05-01T00:00:00.000Z#dev_X";
    const good = { ...note("n2", "Other", stamp) };
    mkdirSync(cloudPath("items/n1/files"), { recursive: true });
    mkdirSync(cloudPath("items/n3"), { recursive: true });
    writeFileSync(cloudPath("items/n1/item.json"), JSON.stringify({ ...good, files: [] }));
    writeFileSync(cloudPath("items/n3/item.json"), JSON.stringify({ ...note("n3", "Bad name", stamp), files: ["../../escape"] }));
    writeFileSync(
      cloudPath("library.json"),
      JSON.stringify({ items: { "../evil": stamp, n1: stamp, n3: stamp }, deleted: { "a/b": stamp } }),
    );
    expect(await sync(A)).toEqual({ uploaded: 0, downloaded: 0 });
    expect(await titleOf(A, "n1")).toBe(null);
    expect(await titleOf(A, "n2")).toBe(null);
    expect(existsSync(join(A.host.libraryFolder, "..", "evil"))).toBe(false);
    expect(existsSync(join(A.host.libraryFolder, "items", "n3"))).toBe(false);
  });
});

describe("interrupted runs", () => {
  async function thirtyItems() {
    const records = Array.from({ length: 30 }, (_, n) => note(`n${String(n).padStart(2, "0")}`, `Note ${n}`, `2026-06-01T00:00:${String(n).padStart(2, "0")}.000Z#dev_A`));
    await put(A, ...records);
    for (const record of records) writeItemFile(A, record.id, "a.txt", record.id);
    return records;
  }

  function recordsNameOnlyPresentFiles() {
    if (!existsSync(cloudPath("items"))) return;
    for (const id of readdirSync(cloudPath("items"))) {
      const path = cloudPath(`items/${id}/item.json`);
      if (!existsSync(path)) continue;
      for (const name of JSON.parse(readFileSync(path, "utf8")).files) expect(existsSync(cloudPath(`items/${id}/files/${name}`))).toBe(true);
    }
  }

  test.each([
    ["a file", 1, /files\/a\.txt$/],
    ["a record", 1, /item\.json$/],
    ["the manifest", 1, /library\.json$/],
    ["a file", 2, /files\/a\.txt$/],
    ["a record", 2, /item\.json$/],
    ["the manifest", 2, /library\.json$/],
  ])("failing %s upload in batch %i keeps the earlier manifest, and a clean run converges", async (_what, batch, pattern) => {
    await thirtyItems();
    const cloud = new TestCloud(A.remote());
    let manifestUploads = 0;
    let armed = batch === 1;
    cloud.failAt = (call) => {
      if (call.kind === "upload" && call.path === "library.json") {
        manifestUploads++;
        if (!armed) {
          armed = true;
          return false;
        }
      }
      return armed && call.kind === "upload" && pattern.test(call.path);
    };
    await expect(sync(A, cloud)).rejects.toThrow("The test cloud refused");
    recordsNameOnlyPresentFiles();
    if (batch === 2) expect(Object.keys(cloudManifest().items)).toHaveLength(25);
    else expect(existsSync(cloudPath("library.json"))).toBe(false);
    const again = new TestCloud(A.remote());
    const second = await sync(A, again);
    expect(second.uploaded).toBe(batch === 2 ? 5 : 30);
    expect(Object.keys(cloudManifest().items)).toHaveLength(30);
    recordsNameOnlyPresentFiles();
    expect(await sync(B)).toEqual({ uploaded: 0, downloaded: 30 });
    void manifestUploads;
  });

  test("a cloud record naming a file not yet in the cloud is not saved and is tried again", async () => {
    await put(A, note("n1", "With file", "2026-01-05T00:00:00.000Z#dev_A"));
    writeItemFile(A, "n1", "a.txt", "x");
    await sync(A);
    const kept = readFileSync(cloudPath("items/n1/files/a.txt"));
    writeFileSync(cloudPath("items/n1/files/.a.txt.icloud"), "");
    // Only the placeholder is left.
    rmSync(cloudPath("items/n1/files/a.txt"));
    expect(await sync(B)).toEqual({ uploaded: 0, downloaded: 0 });
    expect(await titleOf(B, "n1")).toBe(null);
    writeFileSync(cloudPath("items/n1/files/a.txt"), kept);
    expect(await sync(B)).toEqual({ uploaded: 0, downloaded: 1 });
  });
});

describe("races", () => {
  test("switching away and back while a run is held: the follow-up syncs the method in force, and the status is its own", async () => {
    await put(A, note("n1", "One", "2026-01-05T00:00:00.000Z#dev_A"));
    const notConnected = "Google Drive isn't connected. Connect it in Settings › Sync.";
    const refuse = () => Promise.reject(new Error(notConnected));
    const drive = new TestCloud({ placeName: "Google Drive", download: refuse, upload: refuse, delete: refuse });
    const held = new TestCloud(A.remote());
    const hold = held.holdAt((call) => call.path === "library.json");
    const made: string[] = [];
    let method: SyncMethod = "icloud";
    const scheduler = new SyncScheduler({
      readMethod: () => method,
      writeMethod: (next) => (method = next),
      makeRemote: (wanted) => {
        made.push(wanted);
        if (wanted === "google-drive") return drive;
        return made.length === 1 ? held : new TestCloud(A.remote());
      },
      refreshViews: () => undefined,
    });
    try {
      scheduler.setOnline(true);
      scheduler.setEngine(A.library.sync);
      await hold.reached;
      scheduler.saveMethod("google-drive");
      scheduler.saveMethod("icloud");
      hold.release();
      await vi.waitFor(() => expect(scheduler.status().state).not.toBe("syncing"), { timeout: 20_000 });
      expect(made).toEqual(["icloud", "icloud"]);
      expect(drive.calls).toEqual([]);
      expect(scheduler.status()).toMatchObject({ method: "icloud", state: "synced", problem: null });
      expect(Object.keys(cloudManifest().items)).toEqual(["n1"]);
    } finally {
      scheduler.stop();
    }
  });

  test("three calls during a run share one follow-up that uses the first caller's remote", async () => {
    await put(A, note("n1", "One", "2026-01-05T00:00:00.000Z#dev_A"));
    const first = new TestCloud(A.remote());
    const hold = first.holdAt((call) => call.path === "library.json");
    const running = sync(A, first);
    await hold.reached;
    const clouds = [new TestCloud(A.remote()), new TestCloud(A.remote()), new TestCloud(A.remote())];
    const follow = clouds.map((cloud) => sync(A, cloud));
    expect(follow[1]).toBe(follow[0]);
    expect(follow[2]).toBe(follow[0]);
    hold.release();
    await running;
    await Promise.all(follow);
    expect(clouds[0].calls.length).toBeGreaterThan(0);
    expect(clouds[1].calls).toEqual([]);
    expect(clouds[2].calls).toEqual([]);
  });

  test("an edit made while the item's download is held survives the download", async () => {
    await put(B, note("n1", "Cloud", "2026-01-05T00:00:00.000Z#dev_B"));
    await sync(B);
    await put(A, note("n1", "Older", "2026-01-04T00:00:00.000Z#dev_A"));
    const cloud = new TestCloud(A.remote());
    const hold = cloud.holdAt((call) => call.path === "items/n1/item.json");
    const running = sync(A, cloud);
    await hold.reached;
    await A.library.items.changeItem("n1", (record) => ({ ...record, content: { kind: "note", note: { text: "Edited here" } } }));
    hold.release();
    await running;
    expect(await titleOf(A, "n1")).toBe("Edited here");
    await sync(A);
    await sync(B);
    expect(await titleOf(B, "n1")).toBe("Edited here");
  });

  test("a deletion made while the item's download is held is not undone", async () => {
    await put(B, note("n1", "Cloud", "2026-01-05T00:00:00.000Z#dev_B"));
    await sync(B);
    await put(A, note("n1", "Older", "2026-01-04T00:00:00.000Z#dev_A"));
    const cloud = new TestCloud(A.remote());
    const hold = cloud.holdAt((call) => call.path === "items/n1/item.json");
    const running = sync(A, cloud);
    await hold.reached;
    await A.library.items.permanentlyDeleteItems(["n1"]);
    hold.release();
    await running;
    expect(await titleOf(A, "n1")).toBe(null);
    expect(existsSync(join(A.host.libraryFolder, "items/n1"))).toBe(false);
    await sync(A);
    await sync(B);
    expect(await titleOf(B, "n1")).toBe(null);
  });

  test("two devices uploading at once keep each other's records and deletions", async () => {
    await put(A, note("gone", "To delete", "2026-01-01T00:00:00.000Z#dev_A"));
    await sync(A);
    await sync(B);
    await B.library.items.permanentlyDeleteItems(["gone"]);
    await put(A, ...Array.from({ length: 3 }, (_, n) => note(`a${n}`, `A ${n}`, `2026-07-01T00:00:0${n}.000Z#dev_A`)));
    await put(B, ...Array.from({ length: 3 }, (_, n) => note(`b${n}`, `B ${n}`, `2026-07-01T00:00:0${n}.000Z#dev_B`)));
    const cloudA = new TestCloud(A.remote());
    const cloudB = new TestCloud(B.remote());
    // A holds after its batch, before it reads the manifest again; B runs whole meanwhile.
    let manifestReads = 0;
    const holdA = cloudA.holdAt((call) => call.path === "library.json" && call.kind === "download" && ++manifestReads === 2);
    const runA = sync(A, cloudA);
    await holdA.reached;
    await sync(B, cloudB);
    holdA.release();
    await runA;
    const manifest = cloudManifest();
    expect(Object.keys(manifest.items).sort()).toEqual(["a0", "a1", "a2", "b0", "b1", "b2"]);
    expect(Object.keys(manifest.deleted)).toEqual(["gone"]);
    await sync(B);
    await sync(A);
    for (const device of [A, B]) {
      for (const id of ["a0", "a1", "a2", "b0", "b1", "b2"]) expect(await titleOf(device, id)).not.toBe(null);
      expect(await titleOf(device, "gone")).toBe(null);
    }
  });
});

describe("embeddings", () => {
  async function embed(device: Device, id: string, changedAt: string) {
    const values = Array.from({ length: 512 }, (_, n) => (n + id.length) / 512);
    const { bytes, embedding } = await encodeItemEmbedding(id, "test-model", "hash", changedAt, values);
    writeItemFile(device, id, "embedding.json", bytes);
    await device.library.embeddingIndex.upsert(embedding);
  }

  test("250 changed embeddings go 200 in one run and 50 in the next", async () => {
    const stamp = "2026-01-05T00:00:00.000Z#dev_A";
    const ids = Array.from({ length: 250 }, (_, n) => `e${String(n).padStart(3, "0")}`);
    await put(A, ...ids.map((id) => note(id, id, stamp)));
    // The cloud already holds these records, so only the embeddings differ.
    writeFileSync(cloudPath("library.json"), `${JSON.stringify({ items: Object.fromEntries(ids.map((id) => [id, stamp])) })}\n`);
    for (let at = 0; at < ids.length; at += 10) {
      await Promise.all(ids.slice(at, at + 10).map((id) => embed(A, id, "2026-01-06T00:00:00.000Z#dev_A")));
    }
    expect(await sync(A)).toEqual({ uploaded: 200, downloaded: 0 });
    expect(Object.keys(cloudManifest().embeddings)).toHaveLength(200);
    expect(await sync(A)).toEqual({ uploaded: 50, downloaded: 0 });
    expect(Object.keys(cloudManifest().embeddings)).toHaveLength(250);
  }, 120_000);

  test("a run over 30 items with embeddings looks each one up in the index by id, never copying the index's whole list per item", async () => {
    const ids = Array.from({ length: 30 }, (_, n) => `e${String(n).padStart(2, "0")}`);
    await put(A, ...ids.map((id) => note(id, id, "2026-01-05T00:00:00.000Z#dev_A")));
    for (const id of ids) await embed(A, id, "2026-01-06T00:00:00.000Z#dev_A");
    const listed = vi.spyOn(A.library.embeddingIndex, "listMetadata");
    expect(await sync(A)).toEqual({ uploaded: 30, downloaded: 0 });
    expect(Object.keys(cloudManifest().embeddings)).toHaveLength(30);
    expect(listed.mock.calls.length).toBeLessThanOrEqual(1);
  }, 120_000);

  test("an embedding travels with its item and reaches the other side's index", async () => {
    await put(A, note("n1", "One", "2026-01-05T00:00:00.000Z#dev_A"));
    await embed(A, "n1", "2026-01-06T00:00:00.000Z#dev_A");
    expect(await sync(A)).toEqual({ uploaded: 1, downloaded: 0 });
    expect(await sync(B)).toEqual({ uploaded: 0, downloaded: 1 });
    expect(readFileSync(join(B.host.libraryFolder, "items/n1/files/embedding.json"))).toEqual(
      readFileSync(join(A.host.libraryFolder, "items/n1/files/embedding.json")),
    );
    expect(B.library.embeddingIndex.listMetadata().map((entry) => entry.itemId)).toEqual(["n1"]);
    expect(JSON.parse(readFileSync(cloudPath("items/n1/item.json"), "utf8")).files).toEqual([]);
  });
});

describe("at scale", () => {
  // Native commands the page sent while the function ran, by name.
  async function nativeCalls<T>(work: () => Promise<T>): Promise<{ result: T; calls: string[] }> {
    const calls: string[] = [];
    const realFetch = globalThis.fetch;
    const spy = vi.spyOn(globalThis, "fetch").mockImplementation((input, init) => {
      const url = typeof input === "string" ? input : input instanceof URL ? input.href : input.url;
      calls.push(url.slice(url.lastIndexOf("/") + 1));
      return realFetch(input, init);
    });
    try {
      return { result: await work(), calls };
    } finally {
      spy.mockRestore();
    }
  }

  test("the manifest bytes of a first upload grow with the library, not with its square", async () => {
    const driveFolder = mkdtempSync(join(tmpdir(), "quarn-drive-"));
    const moved: Record<number, number> = {};
    try {
      for (const count of [1000, 4000]) {
        devices.reset();
        A = await devices.open("dev_A");
        rmSync(driveFolder, { recursive: true, force: true });
        const records = Array.from({ length: count }, (_, n) => note(`m${String(n).padStart(5, "0")}`, `Note ${n}`, "2026-01-05T00:00:00.000Z#dev_A"));
        for (let at = 0; at < records.length; at += 500) await put(A, ...records.slice(at, at + 500));
        const cloud = new TestCloud(new FolderCloud(driveFolder));
        expect(await A.library.sync.syncWith(cloud)).toEqual({ uploaded: count, downloaded: 0 });
        const finalSize = readFileSync(join(driveFolder, "library.json")).byteLength;
        const bytes = cloud.bytesMoved("upload", /^library\.json$/) + cloud.bytesMoved("download", /^library\.json$/);
        moved[count] = bytes / finalSize;
      }
    } finally {
      rmSync(driveFolder, { recursive: true, force: true });
    }
    // Both ways together, as a multiple of the final manifest: bounded, and the same at both sizes.
    expect(moved[1000]).toBeLessThan(30);
    expect(moved[4000]).toBeLessThan(30);
    expect(moved[4000] / moved[1000]).toBeLessThan(1.5);
  }, 600_000);

  test("an unchanged run over 10,000 cloud deletions this device never had asks the index nothing", async () => {
    const stamp = "2026-01-05T00:00:00.000Z#dev_B";
    const deleted = Object.fromEntries(Array.from({ length: 10_000 }, (_, n) => [`d${String(n).padStart(5, "0")}`, stamp]));
    await put(A, note("n1", "Live", "2026-01-05T00:00:00.000Z#dev_A"));
    // One of them left an embedding in this device's index: that one is removed, once.
    const values = Array.from({ length: 512 }, (_, n) => n / 512);
    const { embedding } = await encodeItemEmbedding("d00007", "test-model", "hash", stamp, values);
    await A.library.embeddingIndex.upsert(embedding);
    writeFileSync(cloudPath("library.json"), `${JSON.stringify({ items: {}, deleted })}\n`);
    expect(await sync(A)).toEqual({ uploaded: 1, downloaded: 0 });
    expect(A.library.embeddingIndex.holds("d00007")).toBe(false);

    const { result, calls } = await nativeCalls(() => sync(A));
    expect(result).toEqual({ uploaded: 0, downloaded: 0 });
    expect(calls.filter((name) => name === "remove_item_embeddings")).toEqual([]);
    expect(calls.length).toBeLessThan(20);
  }, 120_000);
});
