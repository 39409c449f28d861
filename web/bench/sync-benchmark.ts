// Sync benchmark: for each size of BENCH_SIZES (default 1000,10000,100000; BENCH_ITEMS gives one
// size), a generated library synced through the test host into an empty stand-in iCloud Drive
// folder, beside `rsync -a` of the same items/ folder in the same run; then an unchanged second
// run. library.json is read and written by the built manifest worker in a worker thread, as the
// page does it. Prints per size: the times, the manifest bytes moved both ways against the final
// manifest's size, the longest stretch this thread was held during each run, and what the
// deletions table grows to with 100,000 item tombstones. Not part of the tests.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, rmSync, statSync, copyFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { monitorEventLoopDelay } from "node:perf_hooks";
import { pathToFileURL } from "node:url";
import { Worker as ThreadWorker } from "node:worker_threads";
import { generateLibrary } from "./generated-library";
import { CloudLibrary } from "../sync/cloud-library";
import { syncWithCloudLibrary } from "../sync/library-sync";
import { LibrarySyncRun } from "../sync/library-sync-run";
import { createWorkerCodec, type ManifestCodec, type ManifestWorkerLike } from "../sync/manifest-codec";
import { startSyncDevices, TestCloud } from "../test/sync-devices";

const SIZES = (process.env.BENCH_ITEMS ?? process.env.BENCH_SIZES ?? "1000,10000,100000").split(",").map(Number);
const TOMBSTONES = 100_000;

console.info = () => {};
console.warn = () => {};

// The worker module as built for the pages, run in a worker thread whose `self` passes messages on.
function builtWorkerCodec(): { codec: ManifestCodec; stop(): Promise<void> } {
  const assets = resolve(import.meta.dirname, "../dist/assets");
  const file = readdirSync(assets).find((name) => /^manifest\.worker-.*\.js$/.test(name));
  if (!file) throw new Error("Build the pages first: no manifest worker under web/dist/assets.");
  const folder = mkdtempSync(join(tmpdir(), "quarn-bench-worker-"));
  const bootstrap = join(folder, "bootstrap.mjs");
  writeFileSync(
    bootstrap,
    `import { parentPort, workerData } from "node:worker_threads";
const scope = { onmessage: null, postMessage: (message, transfer) => parentPort.postMessage(message, transfer) };
globalThis.self = scope;
// As in a web view, messages wait until the worker's module has run.
const early = [];
parentPort.on("message", (data) => (scope.onmessage ? scope.onmessage({ data }) : early.push(data)));
await import(workerData.url);
for (const data of early.splice(0)) scope.onmessage({ data });
`,
  );
  const threads: ThreadWorker[] = [];
  const codec = createWorkerCodec(() => {
    const thread = new ThreadWorker(bootstrap, { execArgv: [], workerData: { url: pathToFileURL(join(assets, file)).href } });
    threads.push(thread);
    const like: ManifestWorkerLike = {
      onmessage: null,
      onerror: null,
      postMessage: (message, transfer) => thread.postMessage(message, transfer as never),
      terminate: () => void thread.terminate(),
    };
    thread.on("message", (data) => like.onmessage?.({ data } as MessageEvent));
    thread.on("error", (error) => {
      process.stderr.write(`manifest worker thread: ${String(error)}\n`);
      like.onerror?.(error as unknown as Event);
    });
    return like;
  });
  return {
    codec,
    async stop() {
      await Promise.all(threads.map((thread) => thread.terminate()));
      rmSync(folder, { recursive: true, force: true });
    },
  };
}

// Where the thread was held: every method of the run and of the cloud copy is a step; a stretch
// is laid to the steps that ran since the tick before it.
const active = new Map<string, number>();
const since = new Set<string>();
for (const [owner, prototype] of [
  ["run", LibrarySyncRun.prototype],
  ["cloud", CloudLibrary.prototype],
] as const) {
  for (const name of Object.getOwnPropertyNames(prototype)) {
    const method = Object.getOwnPropertyDescriptor(prototype, name)?.value;
    if (name === "constructor" || typeof method !== "function") continue;
    const step = `${owner}.${name}`;
    (prototype as unknown as Record<string, unknown>)[name] = function (this: unknown, ...args: unknown[]) {
      active.set(step, (active.get(step) ?? 0) + 1);
      since.add(step);
      const leave = () => active.set(step, active.get(step)! - 1);
      try {
        const value = (method as (...a: unknown[]) => unknown).apply(this, args);
        if (value instanceof Promise) return value.finally(leave);
        leave();
        return value;
      } catch (error) {
        leave();
        throw error;
      }
    };
  }
}
function watchStretches(): { stop(): string } {
  const longest: { ms: number; steps: string }[] = [];
  let last = performance.now();
  since.clear();
  const timer = setInterval(() => {
    const now = performance.now();
    const gap = now - last;
    last = now;
    if (gap > 60) {
      const steps = [...new Set([...since, ...[...active].filter(([, n]) => n > 0).map(([step]) => step)])];
      longest.push({ ms: gap, steps: steps.filter((step) => !/syncItem$|uploadItem|countUpload|uploadsPerSave/.test(step)).join(" ") || "outside the run's steps" });
      longest.sort((a, b) => b.ms - a.ms).splice(5);
    }
    since.clear();
  }, 5);
  return {
    stop() {
      clearInterval(timer);
      return longest.map((entry) => `${entry.ms.toFixed(0)} ms (${entry.steps})`).join("; ");
    },
  };
}

// The anchor for held stretches: an idle thread's own longest timer lateness over the same run,
// which is what the machine's load alone costs a thread.
function idleThreadStretch(): { stop(): Promise<number> } {
  const thread = new ThreadWorker(
    `const { parentPort } = await import("node:worker_threads");
     let last = performance.now();
     let longest = 0;
     const ticks = setInterval(() => {
       const now = performance.now();
       longest = Math.max(longest, now - last - 5);
       last = now;
     }, 5);
     parentPort.on("message", () => { clearInterval(ticks); parentPort.postMessage(longest); });`,
    { eval: true },
  );
  return {
    stop: () =>
      new Promise<number>((done) => {
        thread.once("message", (ms: number) => void thread.terminate().then(() => done(ms)));
        thread.postMessage("stop");
      }),
  };
}

const mb = (bytes: number) => `${(bytes / 1e6).toFixed(2)} MB`;
const seconds = (ms: number) => `${(ms / 1000).toFixed(1)} s`;

const worker = builtWorkerCodec();
try {
  for (const count of SIZES) {
    const devices = await startSyncDevices();
    try {
      const libraryFolder = devices.hosts[0].libraryFolder;
      generateLibrary(libraryFolder, count);
      const rsyncTarget = mkdtempSync(join(tmpdir(), "quarn-bench-rsync-"));
      const rsyncStarted = performance.now();
      execFileSync("rsync", ["-a", `${join(libraryFolder, "items")}/`, join(rsyncTarget, "items")]);
      const rsyncMs = performance.now() - rsyncStarted;
      rmSync(rsyncTarget, { recursive: true, force: true });

      const device = await devices.open("dev_A");
      process.stdout.write(`\n${count} items (embedding index ${device.library.embeddingIndex.isAvailable() ? "on" : "off"}); rsync -a of items/: ${seconds(rsyncMs)}\n`);
      for (const label of ["first sync into an empty folder", "unchanged second run"]) {
        const cloud = new TestCloud(device.remote());
        const stalls = monitorEventLoopDelay({ resolution: 5 });
        stalls.enable();
        const watch = watchStretches();
        const idle = idleThreadStretch();
        const started = performance.now();
        const transferred = await syncWithCloudLibrary(device.library.sync.localLibrary, new CloudLibrary(cloud, worker.codec));
        const ms = performance.now() - started;
        stalls.disable();
        const where = watch.stop();
        const idleMs = await idle.stop();
        const finalSize = statSync(join(devices.cloudFolder, "library.json")).size;
        const up = cloud.bytesMoved("upload", /^library\.json$/);
        const down = cloud.bytesMoved("download", /^library\.json$/);
        process.stdout.write(
          `  ${label}: ${JSON.stringify(transferred)} in ${seconds(ms)}` +
            (label.startsWith("first") ? ` (${(ms / rsyncMs).toFixed(1)}x rsync -a)` : "") +
            `; library.json ${mb(finalSize)}, moved ${mb(up)} up and ${mb(down)} down (${(up / finalSize).toFixed(1)}x and ${(down / finalSize).toFixed(1)}x its size) ` +
            `in ${cloud.count("upload", /^library\.json$/)} saves; longest stretch of this thread held: ${(stalls.max / 1e6).toFixed(0)} ms (an idle thread's over the same run: ${idleMs.toFixed(0)} ms)\n` +
            (where ? `    the longest stretches over 60 ms and the steps that ran in them: ${where}\n` : ""),
        );
      }
    } finally {
      await devices.stop();
    }
  }

  // What the kept tombstones cost: the index with 100,000 item deletions, beside the same index without.
  const devices = await startSyncDevices();
  try {
    await devices.open("dev_A");
    const folder = mkdtempSync(join(tmpdir(), "quarn-bench-tombstones-"));
    const index = join(folder, "index.sqlite");
    copyFileSync(join(devices.hosts[0].libraryFolder, ".local/index.sqlite"), index);
    execFileSync("sqlite3", [index, "VACUUM;"]);
    const before = statSync(index).size;
    execFileSync("sqlite3", [
      index,
      `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${TOMBSTONES})
       INSERT INTO deletions (entity, entity_id, changed_at)
       SELECT 'item', printf('%022d', i), strftime('%Y-%m-%dT%H:%M:%fZ', 'now') || '#dev_8NxrL4d1GTa8biMcXNsNVX' FROM n;
       VACUUM;`,
    ]);
    const after = statSync(index).size;
    process.stdout.write(`\ndeletions table with ${TOMBSTONES} item tombstones: ${mb(after - before)} (${((after - before) / TOMBSTONES).toFixed(0)} bytes each)\n`);
    rmSync(folder, { recursive: true, force: true });
  } finally {
    await devices.stop();
  }
} finally {
  await worker.stop();
}
