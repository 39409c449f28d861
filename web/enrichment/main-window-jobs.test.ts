import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { LibraryService } from "../library/library-service";
import { createLogger } from "../library/logger";
import { pictureName, type AppContext } from "./app-context";
import type { NetworkWatch } from "./background-job-runner";
import { firstCloudSync, readSyncMethod } from "./first-cloud-sync";
import { JOB_IDS, jobTable, PROVIDER_BUSY_RESCAN_MS, type JobId } from "./job-table";
import { createMainWindowJobs, createMainWindowRunner, outsideRunMessage } from "./main-window-jobs";

const flush = () => vi.advanceTimersByTimeAsync(0);
const online: NetworkWatch = { isOnline: () => true, subscribe: () => () => {} };

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe("the job table", () => {
  test.each<[JobId, number, number, boolean]>([
    ["prepare-link", 1, 180_000, true],
    ["refresh-linkedin-post", 1, 60_000, true],
    ["enrich-link", 1, 180_000, true],
    ["keep-item-media", 2, 120_000, true],
    ["prepare-document", 1, 60_000, false],
    ["index-item", 3, 300_000, true],
    ["embed-item", 2, 60_000, false],
    ["transcribe-audio", 1, 1_200_000, false],
  ])("%s: concurrency %s, %s ms, network %s", (id, concurrency, maxDurationMs, needsNetwork) => {
    expect(jobTable[id]).toEqual({ concurrency, maxDurationMs, needsNetwork });
    const job = createMainWindowJobs({}).find((candidate) => candidate.id === id);
    expect(job?.definition).toMatchObject({ concurrency, maxDurationMs, needsNetwork });
    expect(job?.definition.key({ itemId: "item-1" })).toBe("item-1");
  });

  test("the main window holds the eight jobs in the table's order", () => {
    const runner = createMainWindowRunner({ app: {} as AppContext, network: online });
    expect(runner.jobIds).toEqual([...JOB_IDS]);
  });
});

describe("outcomes that steer scheduling", () => {
  function runnerWith(output: (itemId: string) => string) {
    const scans: Record<string, number> = {};
    const runs: string[] = [];
    const held: (() => void)[] = [];
    const body = (id: JobId) => ({
      findWaiting: async () => {
        scans[id] = (scans[id] ?? 0) + 1;
        return id === "index-item" ? ["a", "b", "c", "d", "e"].map((itemId) => ({ itemId })) : [];
      },
      run: (input: { itemId: string }) => {
        runs.push(`${id} ${input.itemId}`);
        return new Promise<string>((resolve) => held.push(() => resolve(output(input.itemId))));
      },
    });
    const runner = createMainWindowRunner({
      app: {} as AppContext,
      network: online,
      bodies: { "index-item": body("index-item"), "embed-item": body("embed-item") },
    });
    return { runner, scans, runs, held };
  }

  test("a busy provider drops the waiting runs and scans again after 120,000 ms", async () => {
    const { runner, scans, runs, held } = runnerWith((itemId) => (itemId === "a" ? "provider-busy" : "described"));
    runner.start({} as LibraryService);
    await flush();
    expect(runs).toEqual(["index-item a", "index-item b", "index-item c"]);
    const job = runner.job("index-item")!;
    expect(job.isPending("e")).toBe(true);
    held[0]();
    await flush();
    // The freed slot went to "d" as "a" ended; "e" was still waiting and is dropped.
    expect(runs).toContain("index-item d");
    expect(job.isPending("e")).toBe(false);
    const scansAfterBusy = scans["index-item"];
    await vi.advanceTimersByTimeAsync(PROVIDER_BUSY_RESCAN_MS - 1);
    expect(scans["index-item"]).toBe(scansAfterBusy);
    await vi.advanceTimersByTimeAsync(1);
    expect(scans["index-item"]).toBe(scansAfterBusy + 1);
  });

  test("a scan made while the runs went on does not bring the busy job back before the 120,000 ms", async () => {
    const { runner, scans, runs, held } = runnerWith((itemId) => (itemId === "a" ? "provider-busy" : "described"));
    runner.start({} as LibraryService);
    await flush();
    // The item count changed: a scan while runs are in progress asks for one more when idle.
    await runner.findWaiting();
    const job = runner.job("index-item")!;
    held[0]();
    await flush();
    held[1]();
    held[2]();
    held[3]();
    await flush();
    const scansAfterBusy = scans["index-item"];
    expect(runs.filter((run) => run.startsWith("index-item"))).toHaveLength(4);
    await vi.advanceTimersByTimeAsync(PROVIDER_BUSY_RESCAN_MS - 1);
    expect(scans["index-item"]).toBe(scansAfterBusy);
    expect(job.isPending("e")).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(scans["index-item"]).toBe(scansAfterBusy + 1);
  });

  test("a refusing provider drops the waiting runs and schedules no rescan", async () => {
    const { runner, scans, held } = runnerWith(() => "provider-failure");
    runner.start({} as LibraryService);
    await flush();
    const job = runner.job("index-item")!;
    held[0]();
    await flush();
    expect(job.isPending("e")).toBe(false);
    const scansAfter = scans["index-item"];
    await vi.advanceTimersByTimeAsync(PROVIDER_BUSY_RESCAN_MS * 2);
    expect(scans["index-item"]).toBe(scansAfter);
  });

  test("an index run that described its item triggers embed-item for it", async () => {
    const { runner, runs, held } = runnerWith(() => "described");
    runner.start({} as LibraryService);
    await flush();
    held[1]();
    await flush();
    expect(runs).toContain("embed-item b");
  });
});

describe("errors outside a run", () => {
  test("are logged on the background-jobs logger with the job's id", async () => {
    const lines: string[] = [];
    const logger = createLogger("background-jobs", { warn: (line) => lines.push(line), error: (line) => lines.push(line) });
    const runner = createMainWindowRunner({
      app: {} as AppContext,
      network: online,
      logger,
      bodies: {
        "keep-item-media": {
          findWaiting: async () => {
            throw new Error("The index is locked.");
          },
          run: async () => "kept",
        },
      },
    });
    runner.start({} as LibraryService);
    await flush();
    expect(outsideRunMessage("keep-item-media")).toBe("❌ keep-item-media hit an error outside a run.");
    expect(lines).toEqual([
      [
        "[background-jobs] ❌ keep-item-media hit an error outside a run.",
        "   {",
        '     "jobId": "keep-item-media",',
        '     "error": {',
        '       "name": "Error",',
        '       "message": "The index is locked."',
        "     }",
        "   }",
      ].join("\n"),
    ]);
  });
});

describe("the first cloud sync", () => {
  test.each<[string, string | null, boolean]>([
    ["sync off", "off", true],
    ["no method stored", null, true],
    ["an unknown method", "dropbox", true],
    ["Google Drive", "google-drive", false],
    ["iCloud Drive", "icloud", false],
  ])("with %s it is finished at once: %s", (_case, stored, finished) => {
    const storage = { getItem: () => stored } as unknown as Storage;
    const method = () => readSyncMethod(() => storage);
    expect(firstCloudSync(method).hasFinished()).toBe(finished);
  });

  test("with sync on it finishes once, at the first last-synced time, and stays finished", () => {
    let method: "icloud" | "off" = "icloud";
    const watch = firstCloudSync(() => method);
    expect(watch.update(null)).toBe(false);
    expect(watch.hasFinished()).toBe(false);
    expect(watch.update(1767225600000)).toBe(true);
    expect(watch.update(1767225600001)).toBe(false);
    method = "icloud";
    expect(watch.hasFinished()).toBe(true);
  });
});

describe("picture names", () => {
  test.each([
    ["https://example.com/a.jpg", "media-"],
    ["https://example.com/é.png", "media-"],
  ])("%s is named media- and 16 hex digits of its SHA-256", async (url, prefix) => {
    const name = await pictureName(url);
    expect(name).toMatch(/^media-[0-9a-f]{16}$/);
    const { createHash } = await import("node:crypto");
    expect(name).toBe(prefix + createHash("sha256").update(url, "utf8").digest("hex").slice(0, 16));
  });
});
