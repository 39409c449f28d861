import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { AppUpdate, NO_UPDATE_SERVER_TEXT, UPDATE_PROBLEM_TEXT, updateProblem, type AnnouncedRelease, type UpdaterOperations, type WatchTarget } from "./app-update";

const release = (version: string): AnnouncedRelease => ({ id: 1, version, currentVersion: "1.0.8", notes: "", pubDate: "" });
const quiet = { info: () => undefined, error: () => undefined };

function fakeOperations(overrides: Partial<UpdaterOperations> = {}) {
  const calls: string[] = [];
  const operations: UpdaterOperations = {
    check: vi.fn(async () => {
      calls.push("check");
      return release("1.0.9");
    }),
    download: vi.fn(async () => void calls.push("download")),
    install: vi.fn(async () => void calls.push("install")),
    restart: vi.fn(async () => void calls.push("restart")),
    ...overrides,
  };
  return { operations, calls };
}

class FocusTarget implements WatchTarget {
  private listeners = new Set<() => void>();
  addEventListener(_type: "focus", listener: () => void) {
    this.listeners.add(listener);
  }
  removeEventListener(_type: "focus", listener: () => void) {
    this.listeners.delete(listener);
  }
  focus() {
    for (const l of this.listeners) l();
  }
  get count() {
    return this.listeners.size;
  }
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date("2026-12-16T08:00:00Z"));
});
afterEach(() => vi.useRealTimers());

describe("looking for an update", () => {
  test("offline, the stage goes checking then failed with the one problem text", async () => {
    const { operations } = fakeOperations({ check: vi.fn(() => Promise.reject(new Error("Could not resolve host"))) });
    const update = new AppUpdate({ operations, log: quiet });
    const stages: string[] = [];
    update.subscribe(() => stages.push(update.snapshot().stage));
    await update.lookForUpdate();
    expect(stages).toEqual(["checking", "failed"]);
    expect(updateProblem(update.snapshot().stage)).toBe(UPDATE_PROBLEM_TEXT);
    expect(operations.download).not.toHaveBeenCalled();
  });

  test("a build with no update server says so, not that the server was out of reach", async () => {
    const { operations } = fakeOperations({ check: vi.fn(() => Promise.reject(NO_UPDATE_SERVER_TEXT)) });
    const update = new AppUpdate({ operations, log: quiet });
    await update.lookForUpdate();
    expect(update.snapshot()).toEqual({ stage: "failed", newVersion: null, noServer: true });
    expect(updateProblem(update.snapshot().stage, update.snapshot().noServer)).toBe(NO_UPDATE_SERVER_TEXT);
  });

  test.each([["the same version", null], ["an older version", null]])("%s gives current", async (_name, answer) => {
    const { operations } = fakeOperations({ check: vi.fn(async () => answer) });
    const update = new AppUpdate({ operations, log: quiet });
    await update.lookForUpdate();
    expect(update.snapshot()).toEqual({ stage: "current", newVersion: null });
  });

  test("a newer release downloads and is held; the stage passes downloading to ready", async () => {
    let finishDownload!: () => void;
    const { operations } = fakeOperations({ download: vi.fn(() => new Promise<void>((done) => (finishDownload = done))) });
    const update = new AppUpdate({ operations, log: quiet });
    const looking = update.lookForUpdate();
    await vi.waitFor(() => expect(update.snapshot().stage).toBe("downloading"));
    expect(update.snapshot().newVersion).toBe("1.0.9");
    finishDownload();
    await looking;
    expect(update.snapshot()).toEqual({ stage: "ready", newVersion: "1.0.9" });
  });

  test("one check at a time, and none while a release is held", async () => {
    const { operations } = fakeOperations();
    const update = new AppUpdate({ operations, log: quiet });
    await Promise.all([update.lookForUpdate(), update.lookForUpdate()]);
    expect(operations.check).toHaveBeenCalledTimes(1);
    await update.lookForUpdate();
    expect(operations.check).toHaveBeenCalledTimes(1);
    expect(operations.download).toHaveBeenCalledTimes(1);
  });
});

describe("watching", () => {
  test("looks at once, then hourly; a focus 2 minutes after a look starts none, 6 minutes after does", async () => {
    const { operations } = fakeOperations({ check: vi.fn(async () => null) });
    const update = new AppUpdate({ operations, log: quiet });
    const target = new FocusTarget();
    const stop = update.watch(target);
    await vi.advanceTimersByTimeAsync(0);
    expect(operations.check).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(2 * 60_000);
    target.focus();
    await vi.advanceTimersByTimeAsync(0);
    expect(operations.check).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(4 * 60_000);
    target.focus();
    await vi.advanceTimersByTimeAsync(0);
    expect(operations.check).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(3_600_000 - 6 * 60_000);
    expect(operations.check).toHaveBeenCalledTimes(3);
    stop();
    expect(target.count).toBe(0);
    await vi.advanceTimersByTimeAsync(3_600_000);
    expect(operations.check).toHaveBeenCalledTimes(3);
  });

  test("after a failed look the next hourly look finds and downloads the release", async () => {
    const check = vi.fn<UpdaterOperations["check"]>().mockRejectedValueOnce(new Error("offline")).mockResolvedValue(release("1.0.9"));
    const { operations } = fakeOperations({ check });
    const update = new AppUpdate({ operations, log: quiet });
    const stop = update.watch(new FocusTarget());
    await vi.advanceTimersByTimeAsync(0);
    expect(update.snapshot().stage).toBe("failed");
    await vi.advanceTimersByTimeAsync(3_600_000);
    expect(update.snapshot().stage).toBe("ready");
    stop();
  });

  test("with a release held, the timer and focus start no check and no second download", async () => {
    const { operations } = fakeOperations();
    const update = new AppUpdate({ operations, log: quiet });
    const target = new FocusTarget();
    const stop = update.watch(target);
    await vi.advanceTimersByTimeAsync(0);
    expect(update.snapshot().stage).toBe("ready");
    await vi.advanceTimersByTimeAsync(10 * 60_000);
    target.focus();
    await vi.advanceTimersByTimeAsync(3 * 3_600_000);
    expect(operations.check).toHaveBeenCalledTimes(1);
    expect(operations.download).toHaveBeenCalledTimes(1);
    stop();
  });
});

describe("installing", () => {
  test("installs the held release, then restarts", async () => {
    const { operations, calls } = fakeOperations();
    const update = new AppUpdate({ operations, log: quiet });
    await update.lookForUpdate();
    const installing = update.installUpdate();
    expect(update.snapshot().stage).toBe("installing");
    await installing;
    expect(calls).toEqual(["check", "download", "install", "restart"]);
  });

  test("nothing held, nothing happens", async () => {
    const { operations } = fakeOperations();
    const update = new AppUpdate({ operations, log: quiet });
    await update.installUpdate();
    expect(operations.install).not.toHaveBeenCalled();
    expect(update.snapshot().stage).toBe("current");
  });

  test("a failed install fails and drops the release, so the next look checks afresh", async () => {
    const { operations } = fakeOperations({ install: vi.fn(() => Promise.reject(new Error("The update's archive holds no Quarn app."))) });
    const update = new AppUpdate({ operations, log: quiet });
    await update.lookForUpdate();
    await update.installUpdate();
    expect(update.snapshot().stage).toBe("failed");
    expect(operations.restart).not.toHaveBeenCalled();
    await update.lookForUpdate();
    expect(operations.check).toHaveBeenCalledTimes(2);
    expect(update.snapshot().stage).toBe("ready");
  });
});
