import { existsSync, readFileSync, writeFileSync, mkdirSync } from "node:fs";
import { join } from "node:path";
import { afterEach, describe, expect, test, vi } from "vitest";
import { invoke, setShellTransport } from "../pages/shell";
import { useTestHost } from "../test/library-fixture";
import type { TestHost } from "../test/test-host";
import { encodeItemEmbedding } from "./folder/embedding-file";
import {
  LibraryFileAccess,
  NativeEmbeddingStorage,
  NativeLibraryDatabaseDriver,
  deleteStoredSecret,
  readStoredSecret,
  writeStoredSecret,
} from "./native-command-bridge";

const host = useTestHost();

afterEach(() => {
  setShellTransport({ kind: "test-host", url: host.url });
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

function useHost(target: TestHost = host) {
  setShellTransport({ kind: "test-host", url: target.url });
}

describe("secrets", () => {
  const keyring = useTestHost({ secretStore: true });

  test("values go in as JSON text and come back parsed", async () => {
    useHost(keyring);
    const tokens = { accessToken: "a", refreshToken: "r", expiresAt: 1767225600000 };
    await writeStoredSecret("google-drive", tokens);
    await expect(invoke("read_secret", { name: "google-drive" })).resolves.toBe(JSON.stringify(tokens));
    await expect(readStoredSecret("google-drive")).resolves.toEqual(tokens);
    await writeStoredSecret("ai-key", "sk-test");
    await expect(readStoredSecret("ai-key")).resolves.toBe("sk-test");
    await deleteStoredSecret("ai-key");
    await expect(readStoredSecret("ai-key")).resolves.toBeNull();
  });

  test.each([
    ["text that is not JSON", "sk-not-json"],
    ["empty text", ""],
  ])("a stored secret holding %s reads as null", async (_case, value) => {
    useHost(keyring);
    await invoke("write_secret", { name: "ai-key", value });
    await expect(readStoredSecret("ai-key")).resolves.toBeNull();
  });

  test("a secret never stored reads as null", async () => {
    useHost(keyring);
    await deleteStoredSecret("google-drive");
    await expect(readStoredSecret("google-drive")).resolves.toBeNull();
  });
});

describe("LibraryFileAccess", () => {
  const files = new LibraryFileAccess("library");

  test("text round trip; a missing file reads as null", async () => {
    useHost();
    await expect(files.readText("notes/missing.txt")).resolves.toBeNull();
    await files.writeText("notes/hello.txt", "héllo\n");
    await expect(files.readText("notes/hello.txt")).resolves.toBe("héllo\n");
    expect(readFileSync(join(host.libraryFolder, "notes/hello.txt"), "utf8")).toBe("héllo\n");
  });

  test("raw bytes round trip, every byte value, through a path with spaces and non-ASCII letters", async () => {
    useHost();
    const bytes = Uint8Array.from({ length: 512 }, (_, i) => i % 256);
    await files.writeBytes("items/a b/files/été 1.bin", bytes);
    expect(new Uint8Array(readFileSync(join(host.libraryFolder, "items/a b/files/été 1.bin")))).toEqual(bytes);
    const back = await files.readBytes("items/a b/files/été 1.bin");
    expect(back).toBeInstanceOf(Uint8Array);
    expect(back).toEqual(bytes);
  });

  test("text and bytes written under a path holding half an emoji land where U+FFFD stands for it", async () => {
    useHost();
    await files.writeText("notes/half \ud83d.txt", "text \ude00");
    await files.writeBytes("notes/half \ud83d.bin", new Uint8Array([5]));
    expect(readFileSync(join(host.libraryFolder, "notes/half \ufffd.txt"), "utf8")).toBe("text \ufffd");
    expect([...readFileSync(join(host.libraryFolder, "notes/half \ufffd.bin"))]).toEqual([5]);
  });

  test("writeBytes sends the root plain and the path percent-encoded", async () => {
    const calls: RequestInit[] = [];
    vi.stubGlobal("fetch", async (_url: string, init: RequestInit) => {
      calls.push(init);
      return new Response("null", { headers: { "Content-Type": "application/json" } });
    });
    await new LibraryFileAccess("icloud").writeBytes("a b/é.txt", new Uint8Array([1]));
    expect(calls[0].headers).toMatchObject({
      "Content-Type": "application/octet-stream",
      "x-quarn-root": "icloud",
      "x-quarn-path": "a%20b%2F%C3%A9.txt",
    });
  });

  test("list and remove", async () => {
    useHost();
    await files.writeText("box/one.txt", "1");
    await files.writeText("box/two/three.txt", "3");
    expect((await files.list("box")).sort()).toEqual(["one.txt", "two"]);
    await expect(files.list("box/none")).resolves.toEqual([]);
    await files.remove("box");
    expect(existsSync(join(host.libraryFolder, "box"))).toBe(false);
    await expect(files.remove("box")).resolves.toBeUndefined();
  });

  test.each<[string, () => Promise<unknown>, string]>([
    ["reading the bytes of a missing file", () => files.readBytes("nope.bin"), "Couldn't read nope.bin."],
    ["reading a folder as text", () => files.readText("items"), "Couldn't read items."],
    ["listing a file", () => files.list("notes/hello.txt"), "Couldn't read the folder notes/hello.txt."],
    ["a path that climbs out", () => files.readText("../x"), "That path is outside the library."],
    ["writing bytes out of the root", () => files.writeBytes("../x", new Uint8Array([1])), "That path is outside the library."],
    ["the iCloud root without iCloud Drive", () => new LibraryFileAccess("icloud").readText("a"), "iCloud Drive isn't available on this device."],
  ])("%s rejects with the command's plain sentence", async (_case, call, sentence) => {
    useHost();
    mkdirSync(join(host.libraryFolder, "items"), { recursive: true });
    writeFileSync(join(host.libraryFolder, "notes/hello.txt"), "héllo\n");
    await expect(call()).rejects.toBe(sentence);
  });
});

describe("LibraryDatabaseDriver", () => {
  const driver = new NativeLibraryDatabaseDriver();

  test("runs a transaction and answers rows as arrays in column order", async () => {
    useHost();
    await driver.executeTransaction([
      { sql: "CREATE TABLE IF NOT EXISTS bridge_probe (id TEXT PRIMARY KEY, n INTEGER, r REAL)", params: [] },
      { sql: "INSERT OR REPLACE INTO bridge_probe VALUES (?, ?, ?)", params: ["a", 42, 1.5] },
      { sql: "INSERT OR REPLACE INTO bridge_probe VALUES (?, ?, ?)", params: ["b", true, null] },
    ]);
    await expect(driver.queryRows({ sql: "SELECT id, n, r FROM bridge_probe ORDER BY id", params: [] })).resolves.toEqual([
      ["a", 42, 1.5],
      ["b", 1, null],
    ]);
  });

  test("SQLite's failure reaches the caller as the command's sentence", async () => {
    useHost();
    const rejection = await driver.queryRows({ sql: "SELECT * FROM no_such_table", params: [] }).catch((e: unknown) => e);
    expect(typeof rejection).toBe("string");
    expect(rejection).toMatch(/^Library index: .*no_such_table/);
  });
});

describe("EmbeddingStorage", () => {
  const storage = new NativeEmbeddingStorage();
  const direction = (at: number) => Array.from({ length: 512 }, (_, i) => (i === at ? 1 : 0.01));

  test("stores embeddings as encoded for embedding.json, finds the nearest and removes them", async () => {
    useHost();
    await storage.initialize();
    const one = await encodeItemEmbedding("item-1", "m1", "h1", "2025-03-01T09:30:00.000Z#dev_a", direction(0));
    const two = await encodeItemEmbedding("item-2", "m1", "h2", "2025-03-01T09:30:00.001Z#dev_a", direction(1));
    await storage.upsert(one.embedding);
    await storage.upsert(two.embedding);
    const metadata = await storage.readMetadata();
    expect(metadata.sort((a, b) => a.itemId.localeCompare(b.itemId))).toEqual([
      { itemId: "item-1", model: "m1", descriptionHash: "h1", changedAt: one.embedding.changedAt, sha256: one.embedding.sha256 },
      { itemId: "item-2", model: "m1", descriptionHash: "h2", changedAt: two.embedding.changedAt, sha256: two.embedding.sha256 },
    ]);
    const nearest = await storage.nearest(new Float32Array(direction(1)), "m1", 2);
    expect(nearest.map((m) => m.itemId)).toEqual(["item-2", "item-1"]);
    expect(nearest[0].confidence).toBeCloseTo(1, 5);
    await expect(storage.nearest(direction(1), "other-model", 2)).resolves.toEqual([]);
    await storage.remove(["item-1", "item-2"]);
    await expect(storage.readMetadata()).resolves.toEqual([]);
  });

  test("upsert sends the vector as a plain array of its 2,048 byte values", async () => {
    const bodies: unknown[] = [];
    vi.stubGlobal("fetch", async (_url: string, init: RequestInit) => {
      bodies.push(JSON.parse(init.body as string));
      return new Response("null", { headers: { "Content-Type": "application/json" } });
    });
    const { embedding } = await encodeItemEmbedding("i", "m", "h", "s", direction(3));
    await storage.upsert(embedding);
    const sent = (bodies[0] as { embedding: { vector: number[] } }).embedding;
    expect(Array.isArray(sent.vector)).toBe(true);
    expect(sent.vector).toEqual(Array.from(embedding.vector));
    expect(embedding.vector).toBeInstanceOf(Uint8Array);
  });
});
