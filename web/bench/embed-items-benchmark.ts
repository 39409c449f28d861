// Item embedding benchmark: a library of BENCH_ITEMS described items (default 10,000) in a
// real folder through the test host, embedded by the embed-item job against the stand-in
// provider on 127.0.0.1 (items per second and the index upsert's share); then the index grown
// to BENCH_VECTORS vectors (default: the items) and a meaning search beside a brute-force scan.
// The script's native half measures the search over 100,000 vectors filled in one transaction.
import { execFileSync } from "node:child_process";
import { setShellTransport } from "../pages/shell";
import { startTestHost } from "../test/test-host";
import { startProviderServer } from "../test/provider-server";
import { openLibraryService } from "../library/library-service";
import { LibraryFileAccess, NativeEmbeddingStorage, NativeLibraryDatabaseDriver } from "../library/native-command-bridge";
import { newItem } from "../library/repositories/new-items";
import { shortId } from "../library/record/short-id";
import { encodeItemEmbedding } from "../library/folder/embedding-file";
import { newChangeStamp } from "../library/record/change-stamp";
import { isAiProviderBusy, isAiProviderFailure } from "../enrichment/ai-errors";
import { createAiModels } from "../enrichment/ai-models";
import { EMBEDDING_MODEL } from "../enrichment/ai-tasks";
import type { AppContext } from "../enrichment/app-context";
import { BackgroundJob } from "../enrichment/background-job";
import { jobDefinition } from "../enrichment/job-table";
import { libraryAiServiceOf } from "../enrichment/library-ai-service";
import { embedItemBody } from "../enrichment/indexing/embed-item-job";
import { providerRefusal } from "../enrichment/indexing/provider-refusal";

const ITEM_COUNT = Number(process.env.BENCH_ITEMS ?? 10_000);
const VECTOR_COUNT = Number(process.env.BENCH_VECTORS ?? ITEM_COUNT);
const RUNS = 20;

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function randomVector(seed: number): number[] {
  let state = seed * 2654435761 + 1;
  const values: number[] = [];
  for (let i = 0; i < 512; i++) {
    state = (state * 1103515245 + 12345) % 2147483648;
    values.push(state / 2147483648 - 0.5);
  }
  return values;
}

async function main(): Promise<void> {
  const quiet = console.info;
  console.info = () => {};
  const host = await startTestHost();
  const provider = await startProviderServer();
  try {
    setShellTransport({ kind: "test-host", url: host.url });
    const cpu = execFileSync("sh", ["-c", "grep -m1 'model name' /proc/cpuinfo | cut -d: -f2"], { encoding: "utf8" }).trim();
    const load = () => execFileSync("cut", ["-d", " ", "-f1-3", "/proc/loadavg"], { encoding: "utf8" }).trim();
    quiet(`CPU: ${cpu}, ${execFileSync("nproc", { encoding: "utf8" }).trim()} threads; load average ${load()}`);
    const library = await openLibraryService({
      database: new NativeLibraryDatabaseDriver(),
      embeddingStorage: new NativeEmbeddingStorage(),
      files: new LibraryFileAccess("library"),
    });

    let started = performance.now();
    const context = { createId: shortId, now: () => new Date() };
    for (let start = 0; start < ITEM_COUNT; start += 500) {
      const batch = Array.from({ length: Math.min(500, ITEM_COUNT - start) }, (_, i) => ({
        ...newItem({ title: `Item ${start + i}`, content: { kind: "quote", quote: { text: `Words ${start + i}` } }, appearance: { dominantColor: "#ffffff" } }, context),
        indexText: `A described item number ${start + i} about lamps and tea.`,
        indexState: "indexed" as const,
      }));
      await library.items.saveItems(batch);
    }
    quiet(`Saved ${ITEM_COUNT} described items in ${((performance.now() - started) / 1000).toFixed(1)} s`);

    const index = library.embeddingIndex;
    let upsertMs = 0;
    const upsert = index.upsert.bind(index);
    index.upsert = async (embedding) => {
      const at = performance.now();
      await upsert(embedding);
      upsertMs += performance.now() - at;
    };
    const models = createAiModels({ provider: "openai", apiKey: "sk-bench" }, { fetch: globalThis.fetch, baseUrls: provider.baseUrls });
    const app = {
      readAi: async () => libraryAiServiceOf(models),
      isAiProviderBusy,
      isAiProviderFailure,
      hasFinishedFirstCloudSync: () => true,
      refreshSemanticSearch: async () => {},
      refreshItems: async () => {},
    } as unknown as AppContext;
    const job = new BackgroundJob(jobDefinition("embed-item", embedItemBody({ refusal: providerRefusal(() => undefined) })));
    job.attach({ scope: { library, app, isOnline: () => true }, onError: (_id, error) => quiet("error", error) });
    job.start();

    started = performance.now();
    await job.findWaiting();
    const scanMs = performance.now() - started;
    await job.whenIdle();
    const totalMs = performance.now() - started;
    const held = index.listMetadata().length;
    quiet(`\n(1) embed-item over ${ITEM_COUNT} items (concurrency 2): ${(totalMs / 1000).toFixed(1)} s = ${Math.round((ITEM_COUNT / totalMs) * 1000)} items/s`);
    quiet(`    scan ${scanMs.toFixed(0)} ms; provider requests ${provider.requests.length}; vectors held ${held}`);
    quiet(`    index upsert: ${upsertMs.toFixed(0)} ms summed over both runs = ${((upsertMs / (totalMs * 2)) * 100).toFixed(1)} % of the two runs' time (${(upsertMs / ITEM_COUNT).toFixed(2)} ms each)`);

    // (2) The index grown to VECTOR_COUNT vectors, then one query by both ways.
    started = performance.now();
    const vectors: Float32Array[] = [];
    for (let i = held; i < VECTOR_COUNT; i++) {
      const encoded = await encodeItemEmbedding(`bench-${i}`, EMBEDDING_MODEL, "h", newChangeStamp("bench"), randomVector(i));
      await upsert(encoded.embedding);
    }
    for (let i = 0; i < VECTOR_COUNT; i++) vectors.push(Float32Array.from(randomVector(i)));
    quiet(`\n(2) grew the index to ${index.listMetadata().length} vectors in ${((performance.now() - started) / 1000).toFixed(1)} s`);
    const query = randomVector(123_456);
    const knn: number[] = [];
    for (let run = 0; run < RUNS; run++) {
      const at = performance.now();
      await index.nearest(query, EMBEDDING_MODEL, 50, -1);
      knn.push(performance.now() - at);
    }
    const brute: number[] = [];
    const q = Float32Array.from(query);
    for (let run = 0; run < RUNS; run++) {
      const at = performance.now();
      const scores = new Float32Array(vectors.length);
      for (let v = 0; v < vectors.length; v++) {
        const vector = vectors[v];
        let dot = 0;
        let norm = 0;
        for (let d = 0; d < 512; d++) {
          dot += vector[d] * q[d];
          norm += vector[d] * vector[d];
        }
        scores[v] = dot / Math.sqrt(norm);
      }
      [...scores].map((score, at2) => [score, at2]).sort((a, b) => b[0] - a[0]).slice(0, 50);
      brute.push(performance.now() - at);
    }
    quiet(`    meaning search, 50 nearest of ${VECTOR_COUNT} through the index: median ${median(knn).toFixed(1)} ms over ${RUNS} runs`);
    quiet(`    brute-force cosine scan of the same vectors in the page: median ${median(brute).toFixed(1)} ms`);
    quiet(`load average ${load()}`);
  } finally {
    await provider.close();
    await host.stop();
  }
}

await main();
