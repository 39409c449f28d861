import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, beforeEach, describe, expect, test, vi } from "vitest";
import { setShellTransport } from "../../pages/shell";
import { startTestHost, type TestHost } from "../../test/test-host";
import {
  LibraryFolder,
  collectionsFileText,
  isTombstone,
  itemRecordFileText,
  mergeMapEntries,
  type CollectionEntry,
  type StoredItemRecord,
} from "./folder-records";
import { validateItemRecord } from "../record/item-record";
import { LibraryFileAccess } from "../native-command-bridge";

let host: TestHost;
let folder: LibraryFolder;
let root: string;

beforeAll(async () => {
  host = await startTestHost();
  root = host.libraryFolder;
  setShellTransport({ kind: "test-host", url: host.url });
  folder = new LibraryFolder(new LibraryFileAccess("library"));
});

afterAll(async () => {
  await host?.stop();
});

beforeEach(async () => {
  await new LibraryFileAccess("library").remove("items");
  for (const name of existsSync(root) ? readdirSync(root) : []) {
    if (name.endsWith(".json")) await new LibraryFileAccess("library").remove(name);
  }
  vi.restoreAllMocks();
});

function place(path: string, text: string) {
  mkdirSync(join(root, path, ".."), { recursive: true });
  writeFileSync(join(root, path), text);
}

function noteRecord(id: string, changedAt = "2025-03-01T09:30:00.000Z#dev_a"): StoredItemRecord {
  const record = validateItemRecord({
    id,
    title: "Welcome",
    content: { note: { palette: "sand", text: "# Welcome" }, kind: "note" },
    note: "",
    tags: ["Ideas"],
    collectionIds: [],
    createdAt: "2025-03-01T09:30:00.000Z",
    favorite: false,
    status: "active",
    appearance: { palette: ["#aabbcc"], dominantColor: "#112233" },
    reminder: { at: "2025-04-01T08:00Z" },
    fileHash: "ab".repeat(32),
  });
  if (!record) throw new Error("the fixture record is not valid");
  return { ...record, changedAt };
}

describe("item.json", () => {
  test("is written in writer order with the stamp last, nested objects in schema order, no file hash", async () => {
    const record = { ...noteRecord("n1"), preparing: true };
    await folder.writeItemRecord(record);
    const text = readFileSync(join(root, "items/n1/item.json"), "utf8");
    expect(text).toBe(itemRecordFileText(record));
    expect(text).toBe(
      [
        "{",
        '  "id": "n1",',
        '  "title": "Welcome",',
        '  "content": {',
        '    "kind": "note",',
        '    "note": {',
        '      "text": "# Welcome",',
        '      "palette": "sand"',
        "    }",
        "  },",
        `  "sizeBytes": ${record.sizeBytes},`,
        '  "note": "",',
        '  "tags": [',
        '    "Ideas"',
        "  ],",
        '  "collectionIds": [],',
        '  "createdAt": "2025-03-01T09:30:00.000Z",',
        '  "favorite": false,',
        '  "status": "active",',
        '  "appearance": {',
        '    "dominantColor": "#112233",',
        '    "palette": [',
        '      "#aabbcc"',
        "    ]",
        "  },",
        '  "reminder": {',
        '    "at": "2025-04-01T08:00Z"',
        "  },",
        '  "changedAt": "2025-03-01T09:30:00.000Z#dev_a",',
        '  "preparing": true',
        "}",
        "",
      ].join("\n"),
    );
    expect(await folder.readItemRecord("n1")).toEqual(JSON.parse(text));
  });

  test.each([
    ["a missing file", null],
    ["a file that is not JSON", "{oops"],
    ["a record whose id is not its folder's name", JSON.stringify({ id: "other", changedAt: "s" })],
    ["a record without a change stamp", JSON.stringify({ id: "x1" })],
    ["a change stamp that is not text", JSON.stringify({ id: "x1", changedAt: 5 })],
  ])("%s is not read", async (_case, text) => {
    if (text !== null) place("items/x1/item.json", text);
    expect(await folder.readItemRecord("x1")).toBeUndefined();
  });

  test("a fresh folder reads as no records", async () => {
    expect(await folder.readItemRecords()).toEqual([]);
  });

  test("records are read in listing order, skipping folders without a record and stray files", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    await folder.writeItemRecord(noteRecord("a1"));
    await folder.writeItemRecord(noteRecord("b2"));
    mkdirSync(join(root, "items/empty"), { recursive: true });
    place("items/.directory", "[Desktop Entry]\nIcon=folder\n");
    const listed = await new LibraryFileAccess("library").list("items");
    const records = await folder.readItemRecords();
    expect(records.map((r) => r.id)).toEqual(listed.filter((name) => name === "a1" || name === "b2"));
    expect(warn).toHaveBeenCalledWith(expect.stringContaining("items/.directory"));
  });

  test("an item.json that isn't valid UTF-8 is skipped like one that is not JSON, and left as it is", async () => {
    await folder.writeItemRecord(noteRecord("a1"));
    const bytes = Buffer.from(itemRecordFileText(noteRecord("b2")).replace('"title": "Welcome"', '"title": "Welcome \xff"'), "latin1");
    mkdirSync(join(root, "items/b2"), { recursive: true });
    writeFileSync(join(root, "items/b2/item.json"), bytes);
    expect((await folder.readItemRecords()).map((r) => r.id)).toEqual(["a1"]);
    expect(readFileSync(join(root, "items/b2/item.json"))).toEqual(bytes);
  });

  test("an item.json that starts with a byte-order mark is skipped like one that is not JSON", async () => {
    await folder.writeItemRecord(noteRecord("a1"));
    place("items/b2/item.json", `\ufeff${itemRecordFileText(noteRecord("b2"))}`);
    expect((await folder.readItemRecords()).map((r) => r.id)).toEqual(["a1"]);
    expect(await folder.readItemRecord("b2")).toBeUndefined();
  });

  test("a folder whose item.json can't be read still fails the whole read", async () => {
    await folder.writeItemRecord(noteRecord("a1"));
    mkdirSync(join(root, "items/blocked/item.json"), { recursive: true });
    await expect(folder.readItemRecords()).rejects.toBe("Couldn't read items/blocked/item.json.");
  });
});

describe("collections.json and tags.json", () => {
  const collection = (id: string, name: string): CollectionEntry => ({
    changedAt: `2025-03-01T09:30:00.000Z#dev_${id}`,
    name,
    id,
    icon: "folder",
    createdAt: "2025-03-01T09:30:00.000Z",
    description: "",
  });

  test.each([
    ["a missing file", null],
    ["a file that is not JSON", "{"],
    ["a JSON array", "[1,2]"],
  ])("%s reads as an empty map", async (_case, text) => {
    if (text !== null) place("collections.json", text);
    expect(await folder.readCollections()).toEqual(new Map());
    expect(await folder.readTags()).toEqual(new Map());
  });

  test("writing one entry over three keeps the other two and their order", async () => {
    const three = new Map([
      ["c1", collection("c1", "One")],
      ["c2", collection("c2", "Two")],
      ["c3", collection("c3", "Three")],
    ]);
    await folder.writeCollections(three);
    const merged = mergeMapEntries(await folder.readCollections(), [
      ["c2", { changedAt: "2025-03-02T00:00:00.000Z#dev_a", deleted: true as const }],
      ["c4", collection("c4", "Four")],
    ]);
    await folder.writeCollections(merged);
    const again = await folder.readCollections();
    expect([...again.keys()]).toEqual(["c1", "c2", "c3", "c4"]);
    expect(isTombstone(again.get("c2"))).toBe(true);
    expect(isTombstone(again.get("c1"))).toBe(false);
    expect(readFileSync(join(root, "collections.json"), "utf8")).toBe(collectionsFileText(merged));
  });

  test("entries are written with their keys in record order", async () => {
    await folder.writeCollections(new Map([["c1", collection("c1", "One")]]));
    await folder.writeTags(new Map([["2024", { changedAt: "s", name: "2024" }], ["old", { deleted: true, changedAt: "t" }]]));
    expect(readFileSync(join(root, "collections.json"), "utf8")).toBe(
      '{\n  "c1": {\n    "id": "c1",\n    "name": "One",\n    "description": "",\n    "icon": "folder",\n    "createdAt": "2025-03-01T09:30:00.000Z",\n    "changedAt": "2025-03-01T09:30:00.000Z#dev_c1"\n  }\n}\n',
    );
    expect(readFileSync(join(root, "tags.json"), "utf8")).toBe(
      '{\n  "2024": {\n    "name": "2024",\n    "changedAt": "s"\n  },\n  "old": {\n    "changedAt": "t",\n    "deleted": true\n  }\n}\n',
    );
  });

  test.each(["collections.json", "tags.json"])(
    "an unreadable %s is kept aside under a name of its own before it is replaced",
    async (file) => {
      const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
      const broken = '{\n  "c1": {"name": "One", "changedAt": "s"},\n  "c2": {"deleted": true, "changedAt": "t"\n';
      place(file, broken);
      const write = () =>
        file === "collections.json"
          ? folder.writeCollections(new Map([["c9", collection("c9", "Nine")]]))
          : folder.writeTags(new Map([["nine", { name: "Nine", changedAt: "u" }]]));
      await write();
      place(file, broken);
      await write();
      const stem = file.replace(".json", "");
      const aside = readdirSync(root).filter((name) => name.startsWith(`${stem}.unreadable-`));
      expect(aside).toHaveLength(2);
      for (const name of aside) {
        expect(name.endsWith(".partial")).toBe(false);
        expect(readFileSync(join(root, name), "utf8")).toBe(broken);
      }
      expect(JSON.parse(readFileSync(join(root, file), "utf8"))).toHaveProperty(file === "tags.json" ? "nine" : "c9");
      expect(warn).toHaveBeenCalledWith(expect.stringContaining(`${stem}.unreadable-`));

      await write();
      expect(readdirSync(root).filter((name) => name.startsWith(`${stem}.unreadable-`))).toHaveLength(2);
    },
  );

  test.each(["collections.json", "tags.json"])("a %s that isn't valid UTF-8 reads as empty and is kept aside byte for byte", async (file) => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const bytes = Buffer.from('{\n  "road trips": {"name": "Road trips \xff", "changedAt": "s"}\n}\n', "latin1");
    writeFileSync(join(root, file), bytes);
    const read = () => (file === "tags.json" ? folder.readTags() : folder.readCollections());
    expect(await read()).toEqual(new Map());
    await (file === "tags.json" ? folder.writeTags(new Map()) : folder.writeCollections(new Map()));
    const aside = readdirSync(root).filter((name) => name.startsWith(`${file.replace(".json", "")}.unreadable-`));
    expect(aside).toHaveLength(1);
    expect(readFileSync(join(root, aside[0]))).toEqual(bytes);
    expect(readFileSync(join(root, file), "utf8")).toBe("{}\n");
  });

  test("a map file that can't be read at all still fails the read and the write", async () => {
    mkdirSync(join(root, "tags.json"));
    try {
      await expect(folder.readTags()).rejects.toBe("Couldn't read tags.json.");
      await expect(folder.writeTags(new Map())).rejects.toBeTypeOf("string");
    } finally {
      await new LibraryFileAccess("library").remove("tags.json");
    }
  });
});

describe("device.json", () => {
  test("a fresh folder gets a new device id, and the next read gives the same", async () => {
    await new LibraryFileAccess("library").remove(".local/device.json");
    const id = await folder.readDeviceId();
    expect(id).toMatch(/^dev_[1-9a-km-zA-HJ-NP-Z]{22}$/);
    expect(readFileSync(join(root, ".local/device.json"), "utf8")).toBe(`{"id":"${id}"}`);
    expect(await folder.readDeviceId()).toBe(id);
  });

  test.each(['{"id":""}', '{"id":7}', "not json", "[]", '{"other":"x"}'])("%s is replaced by a new id", async (text) => {
    place(".local/device.json", text);
    const id = await folder.readDeviceId();
    expect(id).toMatch(/^dev_/);
    expect(readFileSync(join(root, ".local/device.json"), "utf8")).toBe(`{"id":"${id}"}`);
  });

  test("a kept id is used as it is", async () => {
    place(".local/device.json", '{"id":"dev_kept"}');
    expect(await folder.readDeviceId()).toBe("dev_kept");
  });
});

describe("item files", () => {
  test("are written, listed, read and removed with the item's folder", async () => {
    const item = { id: "f1" };
    await folder.writeItemFile(item, "files/original.jpg", new Uint8Array([0xff, 0xd8, 0, 1]));
    await folder.writeItemFile(item, "files/embedding.json", new TextEncoder().encode("{}\n"));
    expect((await folder.listItemFiles(item)).sort()).toEqual(["embedding.json", "original.jpg"]);
    expect(Array.from(await folder.readItemFile(item, "files/original.jpg"))).toEqual([0xff, 0xd8, 0, 1]);
    await folder.removeItemFolder(item);
    expect(existsSync(join(root, "items/f1"))).toBe(false);
  });
});
