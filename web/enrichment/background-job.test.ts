import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { LibraryService } from "../library/library-service";
import type { AppContext } from "./app-context";
import { BackgroundJob, type JobAttachment, type JobDefinition, type JobInput, type JobScope, type RunScope } from "./background-job";
import { BackgroundJobRunner, type NetworkWatch } from "./background-job-runner";

interface Deferred<T> {
  promise: Promise<T>;
  resolve(value: T): void;
  reject(error: unknown): void;
}

function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const flush = () => vi.advanceTimersByTimeAsync(0);

// A job whose runs wait until the test lets them finish, recording every call.
function heldJob(overrides: Partial<JobDefinition> = {}) {
  const held = new Map<string, Deferred<string>>();
  const calls: string[] = [];
  const signals = new Map<string, AbortSignal>();
  const definition: JobDefinition = {
    id: "index-item",
    concurrency: 1,
    maxDurationMs: 10_000,
    key: (input) => input.itemId,
    run: (input, scope: RunScope) => {
      calls.push(`run ${input.itemId}`);
      signals.set(input.itemId, scope.signal);
      const wait = deferred<string>();
      held.set(input.itemId, wait);
      return wait.promise;
    },
    onStart: (input) => void calls.push(`start ${input.itemId}`),
    onSuccess: (input, output) => void calls.push(`success ${input.itemId} ${String(output)}`),
    onFailure: (input, scope) => void calls.push(`failure ${input.itemId} timeout=${scope.isTimeout}`),
    ...overrides,
  };
  const job = new BackgroundJob(definition);
  const finish = (itemId: string, output = "described") => held.get(itemId)?.resolve(output);
  return { job, calls, finish, signals, held };
}

const errors: [string, unknown][] = [];
const scope = (library = {} as LibraryService): JobScope => ({ library, app: {} as AppContext, isOnline: () => true });
const attachment = (over: Partial<JobAttachment> = {}): JobAttachment => ({
  scope: scope(),
  onError: (id, error) => void errors.push([id, error]),
  ...over,
});

beforeEach(() => {
  vi.useFakeTimers();
  errors.length = 0;
});

afterEach(() => {
  vi.useRealTimers();
});

describe("BackgroundJob", () => {
  test("a request before the job is attached fails at once as not started, and is not remembered", async () => {
    const { job, calls } = heldJob();
    const result = await job.triggerAndWait({ itemId: "a" });
    expect(result).toMatchObject({ ok: false, isTimeout: false, isCancelled: true });
    expect((result as { error: Error }).error.message).toBe("Background job index-item hasn't started.");
    expect(job.isPending("a")).toBe(false);
    expect(calls).toEqual([]);
  });

  test("triggering the same item twice while it waits or runs gives both callers one result and runs the body once", async () => {
    const { job, calls, finish } = heldJob();
    job.attach(attachment());
    job.start();
    const first = job.triggerAndWait({ itemId: "a" });
    const second = job.triggerAndWait({ itemId: "a" });
    expect(second).toBe(first);
    await flush();
    job.trigger({ itemId: "a" });
    job.triggerMany([{ itemId: "a" }]);
    expect(job.isPending("a")).toBe(true);
    finish("a");
    expect(await first).toEqual({ ok: true, output: "described" });
    expect(await second).toEqual({ ok: true, output: "described" });
    expect(calls).toEqual(["start a", "run a", "success a described"]);
    expect(job.isPending("a")).toBe(false);
  });

  test("a run past its time limit fails at once and frees its slot while its body still awaits", async () => {
    const { job, calls, finish, signals } = heldJob({ maxDurationMs: 1_000 });
    job.attach(attachment());
    job.start();
    const slow = job.triggerAndWait({ itemId: "slow" });
    const next = job.triggerAndWait({ itemId: "next" });
    await vi.advanceTimersByTimeAsync(999);
    expect(calls).toEqual(["start slow", "run slow"]);
    await vi.advanceTimersByTimeAsync(1);
    const result = await slow;
    expect(result).toMatchObject({ ok: false, isTimeout: true, isCancelled: false });
    expect(signals.get("slow")?.aborted).toBe(true);
    expect(signals.get("slow")?.reason).toBe((result as { error: unknown }).error);
    // The slot went to the next run at the moment of the time-out, before the failure hook.
    expect(calls).toEqual(["start slow", "run slow", "start next", "failure slow timeout=true", "run next"]);
    expect(job.isPending("slow")).toBe(false);
    // The body finishing late changes nothing.
    finish("slow");
    finish("next");
    expect(await next).toEqual({ ok: true, output: "described" });
    expect(calls.filter((c) => c.startsWith("success"))).toEqual(["success next described"]);
  });

  test("a body's own error is a failure, not a time-out, even one named like it", async () => {
    const ownTimeout = Object.assign(new Error("The page took too long."), { name: "JobTimeoutError" });
    const { job } = heldJob({ run: async () => Promise.reject(ownTimeout) });
    job.attach(attachment());
    job.start();
    await expect(job.triggerAndWait({ itemId: "a" })).resolves.toEqual({
      ok: false,
      error: ownTimeout,
      isTimeout: false,
      isCancelled: false,
    });
  });

  // request limit, attachment limit, definition limit → the limit in force
  test.each<[number | undefined, number | undefined, number, number]>([
    [500, 2_000, 3_000, 500],
    [undefined, 2_000, 3_000, 2_000],
    [undefined, undefined, 3_000, 3_000],
  ])("limits: request %s, attachment %s, definition %s → %s ms", async (request, attached, defined, limit) => {
    const { job } = heldJob({ maxDurationMs: defined });
    job.attach(attachment({ maxDurationMs: attached }));
    job.start();
    let settled = false;
    const result = job.triggerAndWait({ itemId: "a" }, { maxDurationMs: request });
    void result.then(() => (settled = true));
    await vi.advanceTimersByTimeAsync(limit - 1);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(settled).toBe(true);
    expect(await result).toMatchObject({ isTimeout: true });
  });

  test("cancelWaiting: two waiting runs settle as cancelled without hooks; the running one finishes", async () => {
    const { job, calls, finish } = heldJob();
    job.attach(attachment());
    job.start();
    const running = job.triggerAndWait({ itemId: "a" });
    const waitingB = job.triggerAndWait({ itemId: "b" });
    const waitingC = job.triggerAndWait({ itemId: "c" });
    await flush();
    job.cancelWaiting();
    expect(await waitingB).toMatchObject({ ok: false, isTimeout: false, isCancelled: true });
    expect(await waitingC).toMatchObject({ ok: false, isTimeout: false, isCancelled: true });
    expect(job.isPending("b")).toBe(false);
    finish("a");
    expect(await running).toEqual({ ok: true, output: "described" });
    expect(calls).toEqual(["start a", "run a", "success a described"]);
  });

  test("a scan while runs go on triggers only the new items and scans once more when the job is idle", async () => {
    const scans: string[][] = [["a"], ["a", "b"], ["c"]];
    let scanned = 0;
    const { job, calls, finish } = heldJob({
      findWaiting: async () => (scans[scanned++] ?? []).map((itemId) => ({ itemId })),
    });
    job.attach(attachment());
    job.start();
    await job.findWaiting();
    await job.findWaiting();
    await flush();
    expect(calls).toEqual(["start a", "run a"]);
    finish("a");
    await flush();
    finish("b");
    await flush();
    expect(scanned).toBe(3);
    expect(calls.filter((c) => c.startsWith("run"))).toEqual(["run a", "run b", "run c"]);
  });

  test("a scan that throws reports to onError and triggers nothing; so does a hook, which leaves the result alone", async () => {
    const { job, calls } = heldJob({
      findWaiting: async () => {
        throw new Error("The index is locked.");
      },
      run: async () => "skipped",
      onSuccess: () => {
        throw new Error("hook failed");
      },
    });
    job.attach(attachment());
    job.start();
    await job.findWaiting();
    expect(errors.map(([id, e]) => [id, (e as Error).message])).toEqual([["index-item", "The index is locked."]]);
    expect(calls).toEqual([]);
    await expect(job.triggerAndWait({ itemId: "a" })).resolves.toEqual({ ok: true, output: "skipped" });
    expect(errors.map(([, e]) => (e as Error).message)).toEqual(["The index is locked.", "hook failed"]);
  });

  test("a delayed scan replaces the one pending, and detaching cancels it", async () => {
    let scans = 0;
    const { job } = heldJob({ findWaiting: async () => (scans++, []) });
    job.attach(attachment());
    job.findWaitingAfter(1_000);
    await vi.advanceTimersByTimeAsync(600);
    job.findWaitingAfter(1_000);
    await vi.advanceTimersByTimeAsync(600);
    expect(scans).toBe(0);
    await vi.advanceTimersByTimeAsync(400);
    expect(scans).toBe(1);
    job.findWaitingAfter(1_000);
    job.attach(undefined);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(scans).toBe(1);
  });

  test("the queue starts paused, and idle waiters and onIdle hear when the last run ends", async () => {
    const idle: string[] = [];
    const { job, calls, finish } = heldJob({ onIdle: () => void idle.push("idle") });
    job.attach(attachment());
    const result = job.triggerAndWait({ itemId: "a" });
    await flush();
    expect(calls).toEqual([]);
    let quiet = false;
    void job.whenIdle().then(() => (quiet = true));
    job.start();
    await flush();
    finish("a");
    await result;
    await flush();
    expect(quiet).toBe(true);
    expect(idle).toEqual(["idle"]);
  });

  test("listeners hear a run being added and finished", async () => {
    const { job, finish } = heldJob();
    let told = 0;
    const stop = job.subscribe(() => (told += 1));
    job.attach(attachment());
    job.start();
    const result = job.triggerAndWait({ itemId: "a" });
    expect(told).toBe(1);
    await flush();
    finish("a");
    await result;
    expect(told).toBe(2);
    stop();
  });
});

describe("BackgroundJobRunner", () => {
  function network(initial: boolean): NetworkWatch & { set(online: boolean): void } {
    let online = initial;
    const listeners = new Set<(online: boolean) => void>();
    return {
      isOnline: () => online,
      subscribe(listener) {
        listeners.add(listener);
        return () => listeners.delete(listener);
      },
      set(next) {
        online = next;
        for (const listener of listeners) listener(next);
      },
    };
  }

  function jobsFor(needs: Record<string, boolean>) {
    const scanned: string[] = [];
    const runs: string[] = [];
    const made = Object.entries(needs).map(
      ([id, needsNetwork]) =>
        new BackgroundJob<JobInput, string>({
          id,
          needsNetwork,
          maxDurationMs: 60_000,
          key: (input) => input.itemId,
          findWaiting: async () => {
            scanned.push(id);
            // An item is waiting until its run has done it.
            return runs.includes(`${id}-item`) ? [] : [{ itemId: `${id}-item` }];
          },
          run: async (input) => {
            runs.push(input.itemId);
            return "done";
          },
        }),
    );
    return { made, scanned, runs };
  }

  test("offline pauses only the network jobs; their runs start on reconnect, which scans every job", async () => {
    const net = network(false);
    const { made, scanned, runs } = jobsFor({ "prepare-link": true, "embed-item": false, "transcribe-audio": false });
    const runner = new BackgroundJobRunner(made, { app: {} as AppContext, network: net, onError: () => {} });
    expect(runner.jobIds).toEqual(["prepare-link", "embed-item", "transcribe-audio"]);
    runner.start({} as LibraryService);
    await flush();
    expect(scanned).toEqual(["prepare-link", "embed-item", "transcribe-audio"]);
    expect(runs.sort()).toEqual(["embed-item-item", "transcribe-audio-item"]);
    expect(made[0].isPending("prepare-link-item")).toBe(true);
    net.set(true);
    await flush();
    expect(scanned.slice(3, 6)).toEqual(["prepare-link", "embed-item", "transcribe-audio"]);
    expect(runs).toContain("prepare-link-item");
    expect(runs.filter((r) => r === "prepare-link-item")).toHaveLength(1);
  });

  test("starting with the same library does nothing; another library drops the first one's waiting runs", async () => {
    const net = network(false);
    const { made } = jobsFor({ "prepare-link": true });
    const runner = new BackgroundJobRunner(made, { app: {} as AppContext, network: net, onError: () => {} });
    const first = {} as LibraryService;
    runner.start(first);
    const waiting = made[0].triggerAndWait({ itemId: "old" });
    runner.start(first);
    expect(made[0].isPending("old")).toBe(true);
    runner.start({} as LibraryService);
    expect(await waiting).toMatchObject({ ok: false, isCancelled: true });
    runner.stop();
    expect(await made[0].triggerAndWait({ itemId: "x" })).toMatchObject({ isCancelled: true });
  });
});
