// Background scans benchmark: a library index of BENCH_ITEMS generated rows (default 100,000)
// through the test host, then one save and the scans of the main window's eight jobs, each
// timed with the native calls it makes (AI off, no vectors held: the embed-item scan lists
// nothing); then the link offer and "Improve all" over BENCH_LINKS
// enrichable links (default 50,000). Each figure beside the same step over 1,000 rows.
import { execFileSync } from "node:child_process";
import { monitorEventLoopDelay } from "node:perf_hooks";
import { setShellTransport } from "../pages/shell";
import { startTestHost } from "../test/test-host";
import { openLibraryService, type LibraryService } from "../library/library-service";
import { LibraryFileAccess, NativeEmbeddingStorage, NativeLibraryDatabaseDriver } from "../library/native-command-bridge";
import { newChangeStamp } from "../library/record/change-stamp";
import type { ItemRecord } from "../library/record/item-record";
import { itemUpsertStatement } from "../library/repositories/item-row-statements";
import { itemRowOf } from "../library/repositories/item-rows";
import { createLogger } from "../library/logger";
import { shortId } from "../library/record/short-id";
import { prepareDocumentBody } from "../documents/preview/prepare-document-job";
import { transcribeAudioBody } from "../transcription/transcribe-audio-job";
import type { AppContext } from "../enrichment/app-context";
import type { JobScope } from "../enrichment/background-job";
import { embedItemBody } from "../enrichment/indexing/embed-item-job";
import { indexItemBody } from "../enrichment/indexing/index-item-job";
import { providerRefusal } from "../enrichment/indexing/provider-refusal";
import type { JobBody } from "../enrichment/job-table";
import { keepItemMediaBody } from "../enrichment/keep-item-media";
import { libraryAiServiceOf } from "../enrichment/library-ai-service";
import { enrichableLinks } from "../enrichment/links/enrichable-links";
import { LinkEnrichmentQueue } from "../enrichment/links/link-enrichment-queue";
import { enrichLinkBody, prepareLinkBody, refreshLinkedinPostBody } from "../enrichment/links/link-jobs";

const ITEM_COUNT = Number(process.env.BENCH_ITEMS ?? 100_000);
const LINK_COUNT = Number(process.env.BENCH_LINKS ?? 50_000);
const quiet = createLogger("bench", { warn: () => {}, error: () => {} });

function memoryStorage(): Storage {
  const values = new Map<string, string>();
  return {
    get length() {
      return values.size;
    },
    clear: () => values.clear(),
    getItem: (key) => values.get(key) ?? null,
    key: (index) => [...values.keys()][index] ?? null,
    removeItem: (key) => void values.delete(key),
    setItem: (key, value) => void values.set(key, String(value)),
  };
}

// Links (a third with a web preview picture, the first LINK_COUNT left to improve), articles
// whose picture is kept already, a fifth with index text; all changed on this device.
function record(at: number, deviceId: string): ItemRecord & { changedAt: string } {
  const content =
    at % 4 === 3
      ? { kind: "article", article: { title: `Story ${at}`, readingMinutes: 1, markdown: "Body.", sourceUrl: `https://news.example/${at}`, image: { src: `files/media-${at}.jpg`, alt: "" } } }
      : { kind: "link", url: `https://site${at % 997}.example/${at}`, ...(at % 3 === 0 && { image: `https://cdn.example/${at}.jpg` }) };
  return {
    id: shortId(),
    title: `Saved page ${at}`,
    note: "",
    tags: [],
    collectionIds: [],
    createdAt: new Date(Date.UTC(2026, 0, 1) + at * 1000).toISOString(),
    favorite: false,
    status: "active",
    appearance: { dominantColor: "#ffffff" },
    sizeBytes: 100,
    changedAt: newChangeStamp(deviceId),
    content,
    sourceClassification: {
      linkKind: "link",
      itemKind: "link",
      normalizedUrl: `https://site.example/${at}`,
      confidence: 0,
      decidedBy: at < LINK_COUNT * 1.34 ? "fallback" : "model",
    },
    ...(at % 5 === 0 && { indexText: `A page about subject ${at} and the things it says.`, indexState: "indexed" }),
  } as unknown as ItemRecord & { changedAt: string };
}

function bodies(queue: LinkEnrichmentQueue, storage: Storage): [string, JobBody<{ itemId: string }, unknown>][] {
  const refusal = providerRefusal(() => storage);
  const links = { pipelineFor: () => ({}) as never, queue, logger: quiet };
  return [
    ["prepare-link", prepareLinkBody(links)],
    ["refresh-linkedin-post", refreshLinkedinPostBody(links)],
    ["enrich-link", enrichLinkBody(links)],
    ["keep-item-media", keepItemMediaBody({ prepareForKeeping: async () => ({}) as never, readMapsAccess: () => ({ origin: "" }), failedPictureUrls: new Set(), logger: quiet })],
    ["prepare-document", prepareDocumentBody(quiet)],
    ["index-item", indexItemBody({ refusal, logger: quiet, indexerFor: () => ({}) as never })],
    ["embed-item", embedItemBody({ refusal, logger: quiet })],
    ["transcribe-audio", transcribeAudioBody(quiet) as unknown as JobBody<{ itemId: string }, unknown>],
  ];
}

let calls = 0;
const realFetch = globalThis.fetch;
globalThis.fetch = (input, init) => {
  calls += 1;
  return realFetch(input, init);
};

// The wall time, the calls to the host, and the longest stretch this thread (the page's, here)
// was held while the work ran.
async function measure<T>(work: () => Promise<T>): Promise<{ value: T; ms: number; calls: number; heldMs: number }> {
  const before = calls;
  const stalls = monitorEventLoopDelay({ resolution: 5 });
  stalls.enable();
  const started = performance.now();
  const value = await work();
  const ms = performance.now() - started;
  // One more turn of the loop, so that a stretch held to the end is counted.
  await new Promise((done) => setTimeout(done, 10));
  stalls.disable();
  return { value, ms, calls: calls - before, heldMs: stalls.max / 1e6 };
}

const held = (ms: number) => `longest held ${ms.toFixed(0)} ms`;

async function run(library: LibraryService, count: number, print: (line: string) => void): Promise<void> {
  const deviceId = library.deviceId;
  const driver = new NativeLibraryDatabaseDriver();
  for (let start = 0; start < count; start += 5_000) {
    const slice = Array.from({ length: Math.min(5_000, count - start) }, (_, i) => record(start + i, deviceId));
    await driver.executeTransaction(slice.map((item) => itemUpsertStatement(itemRowOf(item as never))));
  }
  await library.items.saveItems([record(count, deviceId)]);
  const storage = memoryStorage();
  const queue = new LinkEnrichmentQueue({ storage: () => storage, events: () => undefined });
  const app = {
    readAi: async () => libraryAiServiceOf(null),
    isAiProviderFailure: () => false,
    isAiProviderBusy: () => false,
    hasFinishedFirstCloudSync: () => true,
    refreshItems: async () => {},
    refreshSemanticSearch: async () => {},
  } as unknown as AppContext;
  const scope: JobScope = { library, app, isOnline: () => true };
  let totalCalls = 0;
  let totalMs = 0;
  let longestHeld = 0;
  print(`  after one save at ${count} items, each scan (AI off):`);
  const jobs = bodies(queue, storage);
  for (const [id, body] of jobs) {
    const scan = await measure(() => body.findWaiting!(scope));
    totalCalls += scan.calls;
    totalMs += scan.ms;
    longestHeld = Math.max(longestHeld, scan.heldMs);
    print(`    ${id.padEnd(22)} ${scan.ms.toFixed(0).padStart(6)} ms, ${scan.calls} calls, ${scan.value.length} found, ${held(scan.heldMs)}`);
  }
  print(`    together: ${totalMs.toFixed(0)} ms, ${totalCalls} calls (goal: at most 50), ${held(longestHeld)} (goal: at most 100 ms)`);
  const again = await measure(() => jobs[6][1].findWaiting!(scope));
  print(`    embed-item scanned again (its text hashes known): ${again.ms.toFixed(0)} ms, ${again.calls} calls, ${held(again.heldMs)}`);

  const offer = await measure(() => enrichableLinks(library.items));
  print(`  the link offer: ${offer.value.length} links in ${offer.ms.toFixed(0)} ms, ${offer.calls} calls, ${held(offer.heldMs)}`);
  const ids = offer.value.map((link) => link.id);
  const confirm = await measure(async () => queue.confirm(ids));
  print(`  "Improve all" of ${ids.length} links (confirm): ${confirm.ms.toFixed(1)} ms, ${held(confirm.heldMs)}`);
}

// The AI section opening in the settings window: its own library opened over the same index,
// then the link offer.
async function openAiSection(print: (line: string) => void): Promise<void> {
  const opened = await measure(async () => {
    const library = await openLibraryService({
      database: new NativeLibraryDatabaseDriver(),
      embeddingStorage: new NativeEmbeddingStorage(),
      files: new LibraryFileAccess("library"),
    });
    return enrichableLinks(library.items);
  });
  print(`  the AI section opening (library and link offer): ${opened.value.length} links in ${opened.ms.toFixed(0)} ms, ${opened.calls} calls, ${held(opened.heldMs)}`);
}

async function main(): Promise<void> {
  const print = console.info;
  console.info = () => {};
  const cpu = execFileSync("sh", ["-c", "grep -m1 'model name' /proc/cpuinfo | cut -d: -f2"], { encoding: "utf8" }).trim();
  const load = () => execFileSync("cut", ["-d", " ", "-f1-3", "/proc/loadavg"], { encoding: "utf8" }).trim();
  print(`CPU: ${cpu}, ${execFileSync("nproc", { encoding: "utf8" }).trim()} threads; load average ${load()}`);
  print("Times are wall times in the page (Node here) including the native calls; counts are calls to the host.");
  for (const count of [1_000, ITEM_COUNT]) {
    const host = await startTestHost();
    try {
      setShellTransport({ kind: "test-host", url: host.url });
      const library = await openLibraryService({
        database: new NativeLibraryDatabaseDriver(),
        embeddingStorage: new NativeEmbeddingStorage(),
        files: new LibraryFileAccess("library"),
      });
      await run(library, count, print);
      await openAiSection(print);
    } finally {
      await host.stop();
    }
  }
  print(`load average ${load()}`);
}

await main();
