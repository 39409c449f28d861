// The embed-item job over a real library, the real vector index of the test host and a
// stand-in provider: imports, removals, the network, written files and fired signals.
import { afterAll, beforeAll, beforeEach, expect, test, vi } from "vitest";
import { newChangeStamp } from "../../library/record/change-stamp";
import { encodeItemEmbedding } from "../../library/folder/embedding-file";
import { openLibraryService, type LibraryService } from "../../library/library-service";
import { sha256Hex } from "../../library/sha256";
import { useLibraryFixture } from "../../test/library-fixture";
import { errorReply, startProviderServer, type ProviderServer } from "../../test/provider-server";
import type { FetchFunction } from "../ai-fetch";
import { EMBEDDING_MODEL } from "../ai-tasks";
import { EMBEDDING_FILE } from "./embed-item-job";
import { saveItem, setUpJobs } from "./job-fixture";

let library: LibraryService;
const fixture = useLibraryFixture(["info", "warn"], async (started) => {
  library = await openLibraryService(started.opening({ welcomePhoto: false }));
});

let provider: ProviderServer;
beforeAll(async () => {
  provider = await startProviderServer();
});
afterAll(() => provider.close());
beforeEach(() => provider.reset());

const white = { dominantColor: "#ffffff" };
const embedRequests = () => provider.requests.filter((request) => request.path.endsWith("/embeddings"));

async function describedItem(indexText = "A small brass lamp.") {
  return saveItem(library, { title: "Lamp", content: { kind: "quote", quote: { text: "Light." } }, appearance: white }, { indexText, indexState: "indexed" });
}

async function syncedFile(itemId: string, text: string, model = EMBEDDING_MODEL) {
  const values = Array.from({ length: 512 }, (_, i) => (i % 7) / 7);
  return encodeItemEmbedding(itemId, model, await sha256Hex(text), newChangeStamp("other-device"), values);
}

test("an item with index text is embedded: its file written, then the index holds its vector", async () => {
  const record = await describedItem();
  const { embed, scope, lines } = setUpJobs(library, provider);
  expect(await embed.definition.findWaiting!(scope())).toEqual([{ itemId: record.id }]);
  expect(lines.join("\n")).not.toContain("❌");
  expect(await embed.triggerAndWait({ itemId: record.id })).toEqual({ ok: true, output: "embedded" });
  expect(embedRequests()).toHaveLength(1);
  expect((embedRequests()[0].body as { input: unknown }).input).toEqual(["A small brass lamp."]);
  const file = JSON.parse(fixture.readFile(`items/${record.id}/${EMBEDDING_FILE}`));
  expect(file).toMatchObject({ version: 1, model: EMBEDDING_MODEL, descriptionHash: await sha256Hex("A small brass lamp.") });
  expect(file.changedAt.endsWith(`#${library.deviceId}`)).toBe(true);
  expect(library.embeddingIndex.isCurrent(record.id, EMBEDDING_MODEL, file.descriptionHash)).toBe(true);

  // Current now: neither listed nor asked for again.
  expect(await embed.definition.findWaiting!(scope())).toEqual([]);
  expect(await embed.triggerAndWait({ itemId: record.id })).toEqual({ ok: true, output: "current" });
  expect(embedRequests()).toHaveLength(1);

  // A changed index text is listed again.
  await library.items.changeItem(record.id, (item) => ({ ...item, indexText: "A brass lamp on a desk." }));
  expect(await embed.definition.findWaiting!(scope())).toEqual([{ itemId: record.id }]);
});

test("a synced file of the same model and text is imported with no provider request, with AI on or off", async () => {
  for (const aiOn of [true, false]) {
    const record = await describedItem();
    const synced = await syncedFile(record.id, "A small brass lamp.");
    await library.items.writeItemFile(record, EMBEDDING_FILE, synced.bytes);
    const { embed, ai } = setUpJobs(library, provider);
    ai.on = aiOn;
    expect(await embed.triggerAndWait({ itemId: record.id })).toEqual({ ok: true, output: "imported" });
    expect(library.embeddingIndex.listMetadata().find((entry) => entry.itemId === record.id)?.sha256).toBe(synced.embedding.sha256);
  }
  expect(embedRequests()).toEqual([]);
});

test("with AI off an item without a matching file is removed from the index", async () => {
  const record = await describedItem();
  const { embed, ai } = setUpJobs(library, provider);
  expect(await embed.triggerAndWait({ itemId: record.id })).toEqual({ ok: true, output: "embedded" });
  // The file now speaks of another model, so it no longer matches.
  const stale = await syncedFile(record.id, "A small brass lamp.", "another-model");
  await library.items.writeItemFile(record, EMBEDDING_FILE, stale.bytes);
  await library.items.changeItem(record.id, (item) => ({ ...item, indexText: "Changed." }));
  ai.on = false;
  expect(await embed.triggerAndWait({ itemId: record.id })).toEqual({ ok: true, output: "removed" });
  expect(library.embeddingIndex.holds(record.id)).toBe(false);
});

test("with AI off a scan lists only items whose held vector is stale, on every start, and asks nothing per item", async () => {
  const addresses: string[] = [];
  const realFetch = globalThis.fetch;
  vi.spyOn(globalThis, "fetch").mockImplementation((input, init) => {
    addresses.push(String(input instanceof Request ? input.url : input));
    return realFetch(input, init);
  });
  const perItemCalls = () => addresses.filter((address) => /\/(read_library_bytes|remove_item_embeddings|upsert_item_embedding)$/.test(address));
  const unembedded = await describedItem("A small brass lamp.");
  const stale = await describedItem("A green glass vase.");
  expect(await setUpJobs(library, provider).embed.triggerAndWait({ itemId: stale.id })).toEqual({ ok: true, output: "embedded" });
  await library.items.changeItem(stale.id, (item) => ({ ...item, indexText: "A blue glass vase." }));

  // Each set-up stands for a new start of the app, with nothing remembered from the last one.
  for (let start = 0; start < 2; start++) {
    const { embed, ai, scope } = setUpJobs(library, provider);
    ai.on = false;
    addresses.length = 0;
    expect(await embed.definition.findWaiting!(scope())).toEqual([{ itemId: stale.id }]);
    expect(perItemCalls()).toEqual([]);
  }

  const { embed, ai, scope } = setUpJobs(library, provider);
  ai.on = false;
  expect(await embed.triggerAndWait({ itemId: stale.id })).toEqual({ ok: true, output: "removed" });
  expect(library.embeddingIndex.holds(stale.id)).toBe(false);
  await library.items.changeItem(unembedded.id, (item) => ({ ...item, indexText: "A brass lamp on a desk." }));
  addresses.length = 0;
  for (let scan = 0; scan < 3; scan++) expect(await embed.definition.findWaiting!(scope())).toEqual([]);
  expect(perItemCalls()).toEqual([]);

  ai.on = true;
  const listed = (await embed.definition.findWaiting!(scope())).map((input) => input.itemId);
  expect(listed.sort()).toEqual([unembedded.id, stale.id].sort());
  expect(embedRequests()).toHaveLength(1);
  vi.restoreAllMocks();
});

test("offline, a run that needs the provider waits for the network and is listed again", async () => {
  const record = await describedItem();
  const { embed, online, scope } = setUpJobs(library, provider);
  online.now = false;
  expect(await embed.triggerAndWait({ itemId: record.id })).toEqual({ ok: true, output: "needs-network" });
  online.now = true;
  expect(await embed.definition.findWaiting!(scope())).toEqual([{ itemId: record.id }]);
  expect(embedRequests()).toEqual([]);
});

test("before the first cloud sync has finished nothing is listed", async () => {
  await describedItem();
  const { embed, scope } = setUpJobs(library, provider, { firstCloudSyncDone: false });
  expect(await embed.definition.findWaiting!(scope())).toEqual([]);
});

test("a run past its time limit writes neither the file nor the index", async () => {
  const record = await describedItem();
  let release: () => void = () => {};
  const late: FetchFunction = async (input, init) => {
    await new Promise<void>((done) => (release = done));
    return globalThis.fetch(input, { ...init, signal: undefined });
  };
  const { embed, lines } = setUpJobs(library, provider, { fetch: late });
  const result = await embed.triggerAndWait({ itemId: record.id }, { maxDurationMs: 50 });
  expect(result).toMatchObject({ ok: false, isTimeout: true });
  expect(lines.join("\n")).toContain("⏱️ Embedding ran out of time; it's tried again later.");
  release();
  await new Promise((done) => setTimeout(done, 200));
  expect(() => fixture.readFile(`items/${record.id}/${EMBEDDING_FILE}`)).toThrow();
  expect(library.embeddingIndex.holds(record.id)).toBe(false);
});

test("a file write that fails fails the run and leaves the index untouched", async () => {
  const record = await describedItem();
  const { embed, lines } = setUpJobs(library, provider);
  const write = vi.spyOn(library.items, "writeItemFile").mockRejectedValueOnce(new Error("The disk is full."));
  const result = await embed.triggerAndWait({ itemId: record.id });
  write.mockRestore();
  expect(result).toMatchObject({ ok: false, isTimeout: false });
  expect(lines.join("\n")).toContain("❌ Embedding failed.");
  expect(library.embeddingIndex.holds(record.id)).toBe(false);
});

test("a refusal parks embedding: the next run sends nothing until a success or a working key", async () => {
  const first = await describedItem("First.");
  const second = await describedItem("Second.");
  const { embed, refusal, lines } = setUpJobs(library, provider);
  provider.reply("/embeddings", errorReply(401, { error: { message: "Incorrect API key provided." } }));
  expect(await embed.triggerAndWait({ itemId: first.id })).toEqual({ ok: true, output: "provider-failure" });
  expect(lines.join("\n")).toContain("🔑 The AI provider refused; embedding waits for a working key.");
  expect(refusal.isParked()).toBe(true);
  expect(await embed.triggerAndWait({ itemId: second.id })).toEqual({ ok: true, output: "skipped" });
  expect(embedRequests()).toHaveLength(1);

  refusal.clear();
  expect(await embed.triggerAndWait({ itemId: second.id })).toEqual({ ok: true, output: "embedded" });
});
