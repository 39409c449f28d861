import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { CloudStorage } from "./cloud-storage";
import {
  localChangeDelayMs,
  problemText,
  rerunIntervalMs,
  SyncScheduler,
  unfinishedProblem,
  unreachableProblem,
  type SyncMethod,
  type SyncStatus,
} from "./sync-status";
import type { Transferred } from "./library-sync-run";

const remote = (method: string) => ({ method }) as unknown as CloudStorage;

function setup(method: SyncMethod, answer: (call: number) => Promise<Transferred> = async () => ({ uploaded: 0, downloaded: 0 })) {
  let stored: SyncMethod = method;
  const calls: string[] = [];
  const statuses: SyncStatus[] = [];
  const refreshes = vi.fn();
  const engine = {
    syncWith: vi.fn((cloud: CloudStorage, onItemsArrived?: () => void) => {
      calls.push((cloud as unknown as { method: string }).method);
      onItemsArrived?.();
      return answer(calls.length);
    }),
  };
  const scheduler = new SyncScheduler({
    readMethod: () => stored,
    writeMethod: (next) => (stored = next),
    makeRemote: remote,
    refreshViews: refreshes,
    onStatus: (status) => statuses.push(status),
    now: () => Date.now(),
  });
  return { scheduler, engine, calls, statuses, refreshes, store: (next: SyncMethod) => (stored = next) };
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe("when a sync runs", () => {
  test("method off: nothing runs and the state is off", async () => {
    const { scheduler, engine } = setup("off");
    scheduler.setEngine({ syncWith: engine.syncWith });
    scheduler.syncChanges();
    await vi.advanceTimersByTimeAsync(rerunIntervalMs * 2);
    expect(engine.syncWith).not.toHaveBeenCalled();
    expect(scheduler.status()).toEqual({ method: "off", state: "off", lastSyncedAt: null, problem: null });
  });

  test("at once when the library opens, then every 120 s after the previous run", async () => {
    const { scheduler, engine, calls } = setup("icloud");
    scheduler.setEngine(engine);
    await vi.advanceTimersByTimeAsync(0);
    expect(calls).toEqual(["icloud"]);
    expect(scheduler.status().state).toBe("synced");
    expect(scheduler.status().lastSyncedAt).not.toBe(null);
    await vi.advanceTimersByTimeAsync(rerunIntervalMs - 1);
    expect(calls).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(calls).toHaveLength(2);
  });

  test("ten edits within two seconds give one run, 5 s after the first", async () => {
    const { scheduler, engine, calls } = setup("icloud");
    scheduler.setEngine(engine);
    await vi.advanceTimersByTimeAsync(0);
    for (let n = 0; n < 10; n++) {
      scheduler.syncChanges();
      await vi.advanceTimersByTimeAsync(200);
    }
    expect(calls).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(localChangeDelayMs - 2000);
    expect(calls).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(localChangeDelayMs);
    expect(calls).toHaveLength(2);
  });

  test("switching the method runs at once with the new remote and keeps each method's last sync", async () => {
    const { scheduler, engine, calls } = setup("icloud");
    scheduler.setOnline(true);
    scheduler.setEngine(engine);
    await vi.advanceTimersByTimeAsync(0);
    scheduler.saveMethod("google-drive");
    await vi.advanceTimersByTimeAsync(0);
    expect(calls).toEqual(["icloud", "google-drive"]);
    expect(scheduler.status().method).toBe("google-drive");
  });

  test("switching away and back during a run: the follow-up takes the method in force when it starts", async () => {
    let finish!: () => void;
    const { scheduler, engine, calls } = setup("icloud", (call) =>
      call === 1 ? new Promise((done) => (finish = () => done({ uploaded: 1, downloaded: 0 }))) : Promise.resolve({ uploaded: 0, downloaded: 0 }),
    );
    scheduler.setOnline(true);
    scheduler.setEngine(engine);
    await vi.advanceTimersByTimeAsync(0);
    scheduler.saveMethod("google-drive");
    expect(scheduler.status()).toMatchObject({ method: "google-drive", state: "syncing" });
    scheduler.saveMethod("icloud");
    finish();
    await vi.advanceTimersByTimeAsync(0);
    expect(calls).toEqual(["icloud", "icloud"]);
    expect(scheduler.status()).toMatchObject({ method: "icloud", state: "synced", problem: null });
  });

  test("a status belongs to the method that produced it", async () => {
    let finish!: () => void;
    const notConnected = "Google Drive isn't connected. Connect it in Settings › Sync.";
    const { scheduler, engine, calls } = setup("icloud", (call) =>
      call === 1 ? new Promise((done) => (finish = () => done({ uploaded: 0, downloaded: 0 }))) : Promise.reject(new Error(notConnected)),
    );
    scheduler.setOnline(true);
    scheduler.setEngine(engine);
    await vi.advanceTimersByTimeAsync(0);
    scheduler.saveMethod("google-drive");
    finish();
    await vi.advanceTimersByTimeAsync(0);
    expect(calls).toEqual(["icloud", "google-drive"]);
    expect(scheduler.status()).toMatchObject({ method: "google-drive", state: "failed", problem: notConnected });
    // Back on iCloud, its own last outcome shows (while its new run is under way, then after).
    scheduler.saveMethod("icloud");
    expect(scheduler.status()).toMatchObject({ method: "icloud", problem: null });
    expect(scheduler.status().lastSyncedAt).not.toBe(null);
  });

  test("sync-now runs at once", async () => {
    const { scheduler, engine, calls } = setup("icloud");
    scheduler.setEngine(engine);
    await vi.advanceTimersByTimeAsync(0);
    scheduler.syncNow();
    await vi.advanceTimersByTimeAsync(0);
    expect(calls).toHaveLength(2);
  });
});

describe("network", () => {
  test("Google Drive waits while offline and runs when the verdict turns online; iCloud doesn't wait", async () => {
    const drive = setup("google-drive");
    drive.scheduler.setEngine(drive.engine);
    await vi.advanceTimersByTimeAsync(0);
    expect(drive.calls).toEqual([]);
    expect(drive.scheduler.status().state).toBe("offline");
    drive.scheduler.setOnline(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(drive.calls).toEqual(["google-drive"]);

    const icloud = setup("icloud");
    icloud.scheduler.setEngine(icloud.engine);
    await vi.advanceTimersByTimeAsync(0);
    expect(icloud.calls).toEqual(["icloud"]);
  });

  test("a request that never got an answer is retried 3 times, then fails with the connection text", async () => {
    const { scheduler, engine, calls } = setup("google-drive", () => Promise.reject(new Error("error sending request for url")));
    scheduler.setOnline(true);
    scheduler.setEngine(engine);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(calls).toHaveLength(4);
    expect(scheduler.status()).toMatchObject({ state: "failed", problem: unreachableProblem });
  });

  test("a method switched away from while its run waits to retry is not tried again; the follow-up runs the new one", async () => {
    const { scheduler, engine, calls } = setup("google-drive", (call) =>
      call === 1 ? Promise.reject(new Error("error sending request for url")) : Promise.resolve({ uploaded: 0, downloaded: 0 }),
    );
    scheduler.setOnline(true);
    scheduler.setEngine(engine);
    await vi.advanceTimersByTimeAsync(0);
    expect(calls).toEqual(["google-drive"]);
    scheduler.saveMethod("icloud");
    await vi.advanceTimersByTimeAsync(60_000);
    expect(calls).toEqual(["google-drive", "icloud"]);
    expect(scheduler.status()).toMatchObject({ method: "icloud", state: "synced", problem: null });
  });

  test("any other failure is final until the next trigger, and its message is the problem", async () => {
    const { scheduler, engine, calls } = setup("icloud", () => Promise.reject("iCloud Drive isn't available on this device."));
    scheduler.setEngine(engine);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(calls).toHaveLength(1);
    expect(scheduler.status()).toMatchObject({ state: "failed", problem: "iCloud Drive isn't available on this device." });
  });
});

describe("status", () => {
  test("syncing while a run is under way; the views refresh after a batch and once more at the end", async () => {
    let finish!: (value: Transferred) => void;
    const { scheduler, engine, refreshes, statuses } = setup("icloud", () => new Promise((done) => (finish = done)));
    scheduler.setEngine(engine);
    await vi.advanceTimersByTimeAsync(0);
    expect(scheduler.status().state).toBe("syncing");
    expect(refreshes).toHaveBeenCalledTimes(1);
    finish({ uploaded: 0, downloaded: 2 });
    await vi.advanceTimersByTimeAsync(0);
    expect(refreshes).toHaveBeenCalledTimes(2);
    expect(statuses.map((status) => status.state)).toEqual(["syncing", "synced"]);
    expect(scheduler.lastResult()).toEqual({ uploaded: 0, downloaded: 2 });
  });

  test.each([
    ["error sending request", unreachableProblem],
    ["", unfinishedProblem],
    ["Quarn couldn't read library.json in iCloud Drive.", "Quarn couldn't read library.json in iCloud Drive."],
  ])("problem text of %j", (message, text) => {
    expect(problemText(new Error(message))).toBe(text);
  });
});
