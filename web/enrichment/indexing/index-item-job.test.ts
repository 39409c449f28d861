// The index-item job over a real library and a stand-in provider: what it writes, what it
// sends, and how a refusal parks the waiting items until a success or a working key.
import { afterAll, beforeAll, beforeEach, expect, test } from "vitest";
import type { ItemContent } from "../../library/record/item-content";
import { openLibraryService, type LibraryService } from "../../library/library-service";
import { useLibraryFixture } from "../../test/library-fixture";
import { errorReply, responsesReply, startProviderServer, type ProviderServer } from "../../test/provider-server";
import type { FetchFunction } from "../ai-fetch";
import { mergedTags } from "./index-item-job";
import { saveItem, setUpJobs, stored } from "./job-fixture";

let library: LibraryService;
useLibraryFixture(["info", "warn"], async (started) => {
  library = await openLibraryService(started.opening({ welcomePhoto: false }));
});

let provider: ProviderServer;
beforeAll(async () => {
  provider = await startProviderServer();
});
afterAll(() => provider.close());
beforeEach(() => provider.reset());

const white = { dominantColor: "#ffffff" };
const quote = (text: string): ItemContent => ({ kind: "quote", quote: { text } });
const answer = (description: string, tags: string[]) => responsesReply(JSON.stringify({ description, tags }));
const indexRequests = () => provider.requests.filter((request) => request.path.endsWith("/responses"));
const refused = () => errorReply(401, { error: { message: "Incorrect API key provided." } });

test("a described item gets its text, its state and new tags by normalised name, and then its vector", async () => {
  const record = await saveItem(library, { title: "Kettle", content: quote("Boil."), appearance: white }, { tags: ["Coffee Maker"], indexState: "indexing" });
  const { index, embed, lines, app } = setUpJobs(library, provider);
  provider.reply("/responses", answer("A kettle quote.", ["coffee  maker", "Kitchen", "MoccaMaster", "x", "y"]));

  expect(await index.triggerAndWait({ itemId: record.id })).toEqual({ ok: true, output: "described" });
  const item = await stored(library, record.id);
  expect(item).toMatchObject({ indexText: "A kettle quote.", indexState: "indexed", tags: ["Coffee Maker", "Kitchen", "MoccaMaster"] });
  expect(app.refreshItems).toHaveBeenCalled();

  await embed.whenIdle();
  expect(library.embeddingIndex.holds(record.id)).toBe(true);
  expect(provider.requests.some((request) => request.path.endsWith("/embeddings"))).toBe(true);
  expect(lines.join("\n")).not.toContain("❌");
});

test.each([
  [["Tea"], ["tea", " TEA ", "green  tea", "Green Tea"], ["Tea", "green tea"]],
  [[], ["a", "b", "c"], ["a", "b", "c"]],
  [["x"], ["", "  "], ["x"]],
])("tags %j with answers %j become %j", (existing, answered, expected) => {
  expect(mergedTags(existing, answered)).toEqual(expected);
});

test("a note marked indexing loses its state and is never sent", async () => {
  const record = await saveItem(library, { title: "N", content: { kind: "note", note: { text: "milk" } }, appearance: white }, { indexState: "indexing" });
  const { index } = setUpJobs(library, provider);
  expect(await index.triggerAndWait({ itemId: record.id })).toEqual({ ok: true, output: "not-ready" });
  expect((await stored(library, record.id)).indexState).toBeUndefined();
  expect(indexRequests()).toEqual([]);
});

test("with AI off a scan finds only indexing items and parks them; with AI on a scan indexes them", async () => {
  const indexing = await saveItem(library, { title: "A", content: quote("A."), appearance: white }, { indexState: "indexing" });
  const waiting = await saveItem(library, { title: "B", content: quote("B."), appearance: white }, { indexState: "waiting" });
  const { index, ai, scope } = setUpJobs(library, provider);
  ai.on = false;
  expect(await index.definition.findWaiting!(scope())).toEqual([{ itemId: indexing.id }]);
  expect(await index.triggerAndWait({ itemId: indexing.id })).toEqual({ ok: true, output: "waiting" });
  expect((await stored(library, indexing.id)).indexState).toBe("waiting");

  ai.on = true;
  provider.reply("/responses", answer("A.", ["a"]), answer("B.", ["b"]));
  const found = await index.definition.findWaiting!(scope());
  expect(found).toEqual([{ itemId: indexing.id }, { itemId: waiting.id }]);
  await index.findWaiting();
  await index.whenIdle();
  expect((await stored(library, indexing.id)).indexState).toBe("indexed");
  expect((await stored(library, waiting.id)).indexState).toBe("indexed");
});

test("a refusal parks every waiting item; later scans send nothing until a success clears the mark", async () => {
  const first = await saveItem(library, { title: "A", content: quote("A."), appearance: white }, { indexState: "indexing" });
  const second = await saveItem(library, { title: "B", content: quote("B."), appearance: white }, { indexState: "indexing" });
  const { index, refusal, storage, lines, scope } = setUpJobs(library, provider);
  provider.reply("/responses", refused());

  expect(await index.triggerAndWait({ itemId: first.id })).toEqual({ ok: true, output: "provider-failure" });
  expect(lines.join("\n")).toContain("🔑 The AI provider refused; marked items wait for a working key.");
  expect(refusal.isParked()).toBe(true);
  expect(storage.getItem("quarn.ai-provider-refused")).toBe("1");
  expect((await stored(library, first.id)).indexState).toBe("waiting");
  expect((await stored(library, second.id)).indexState).toBe("waiting");

  // The item count changes: the scans that follow find no waiting item to send again.
  const sent = indexRequests().length;
  expect(await index.definition.findWaiting!(scope())).toEqual([]);
  await index.findWaiting();
  await index.whenIdle();
  expect(await index.triggerAndWait({ itemId: second.id })).toEqual({ ok: true, output: "waiting" });
  expect(indexRequests().length).toBe(sent);

  // A new item the user asks for is tried; its success releases the others.
  const third = await saveItem(library, { title: "C", content: quote("C."), appearance: white }, { indexState: "indexing" });
  expect(await index.definition.findWaiting!(scope())).toEqual([{ itemId: third.id }]);
  provider.reply("/responses", answer("C.", ["c"]));
  expect(await index.triggerAndWait({ itemId: third.id })).toEqual({ ok: true, output: "described" });
  expect(refusal.isParked()).toBe(false);
  expect(await index.definition.findWaiting!(scope())).toEqual([{ itemId: first.id }, { itemId: second.id }]);
});

test("a quota refusal parks like a refused key, while a busy provider leaves the items as they are", async () => {
  const record = await saveItem(library, { title: "A", content: quote("A."), appearance: white }, { indexState: "indexing" });
  const { index, refusal, lines } = setUpJobs(library, provider);
  const busy = errorReply(429, { error: { message: "Rate limit reached." } }, { "retry-after-ms": "1" });
  provider.reply("/responses", busy, busy, busy);
  expect(await index.triggerAndWait({ itemId: record.id })).toEqual({ ok: true, output: "provider-busy" });
  expect(lines.join("\n")).toContain("⏳ The AI provider is busy; indexing tries again in a moment.");
  expect((await stored(library, record.id)).indexState).toBe("indexing");
  expect(refusal.isParked()).toBe(false);

  const quota = errorReply(429, { error: { message: "You exceeded your current quota.", code: "insufficient_quota" } }, { "retry-after-ms": "1" });
  provider.reply("/responses", quota, quota, quota);
  expect(await index.triggerAndWait({ itemId: record.id })).toEqual({ ok: true, output: "provider-failure" });
  expect(refusal.isParked()).toBe(true);
  expect((await stored(library, record.id)).indexState).toBe("waiting");
});

test("a request past its own limit marks the item failed; the job's time limit sets it waiting again", async () => {
  const hanging: FetchFunction = (_input, init) =>
    new Promise((_, reject) => init?.signal?.addEventListener("abort", () => reject(init.signal?.reason)));
  const record = await saveItem(library, { title: "A", content: quote("A."), appearance: white }, { indexState: "indexing" });
  const slowRequest = setUpJobs(library, provider, { fetch: hanging, indexer: { requestTimeoutMs: 30 } });
  const failed = await slowRequest.index.triggerAndWait({ itemId: record.id });
  expect(failed).toMatchObject({ ok: false, isTimeout: false });
  expect((await stored(library, record.id)).indexState).toBe("failed");
  expect(slowRequest.lines.join("\n")).toContain("❌ Indexing failed.");

  const other = await saveItem(library, { title: "B", content: quote("B."), appearance: white }, { indexState: "indexing" });
  const slowJob = setUpJobs(library, provider, { fetch: hanging });
  const timedOut = await slowJob.index.triggerAndWait({ itemId: other.id }, { maxDurationMs: 50 });
  expect(timedOut).toMatchObject({ ok: false, isTimeout: true });
  expect((await stored(library, other.id)).indexState).toBe("waiting");
  expect(slowJob.lines.join("\n")).toContain("⏱️ Indexing ran out of time; the item waits again.");
});

test("an item in no indexing state, or missing, is skipped", async () => {
  const record = await saveItem(library, { title: "A", content: quote("A."), appearance: white }, { indexState: "failed" });
  const { index } = setUpJobs(library, provider);
  expect(await index.triggerAndWait({ itemId: record.id })).toEqual({ ok: true, output: "skipped" });
  expect(await index.triggerAndWait({ itemId: "missing" })).toEqual({ ok: true, output: "skipped" });
  expect(indexRequests()).toEqual([]);
});
