import { onlineManager } from "@tanstack/react-query";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { CONNECTIVITY_INTERVAL_MS, connectivityWatcher, startConnectivityWatcher } from "./connectivity-watcher";

// A probe whose answers the test gives, one pending call at a time.
function controlledProbe() {
  const calls: { resolve: (online: boolean) => void; reject: (error: unknown) => void }[] = [];
  const probe = vi.fn(
    () =>
      new Promise<unknown>((resolve, reject) => {
        calls.push({ resolve, reject });
      }),
  );
  return { probe, calls };
}

const flush = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  onlineManager.setEventListener(() => undefined);
  onlineManager.setOnline(true);
  vi.useRealTimers();
});

describe("connectivity watcher", () => {
  test("starts offline and checks at once, on online, offline and focus, and every 30 seconds", async () => {
    const { probe, calls } = controlledProbe();
    const events = new EventTarget();
    onlineManager.setOnline(true);
    startConnectivityWatcher({ probe, events });
    expect(onlineManager.isOnline()).toBe(false);
    expect(probe).toHaveBeenCalledTimes(1);

    calls[0].resolve(true);
    await flush();
    expect(onlineManager.isOnline()).toBe(true);

    for (const name of ["online", "offline", "focus"]) events.dispatchEvent(new Event(name));
    expect(probe).toHaveBeenCalledTimes(4);

    await vi.advanceTimersByTimeAsync(CONNECTIVITY_INTERVAL_MS - 1);
    expect(probe).toHaveBeenCalledTimes(4);
    await vi.advanceTimersByTimeAsync(1);
    expect(probe).toHaveBeenCalledTimes(5);
    await vi.advanceTimersByTimeAsync(CONNECTIVITY_INTERVAL_MS);
    expect(probe).toHaveBeenCalledTimes(6);
  });

  test.each([
    ["false", (c: { resolve: (v: boolean) => void }) => c.resolve(false)],
    ["a rejection", (c: { reject: (e: unknown) => void }) => c.reject("Quarn couldn't reach the desktop app.")],
  ])("an answer of %s counts as offline", async (_case, answer) => {
    const { probe, calls } = controlledProbe();
    startConnectivityWatcher({ probe, events: new EventTarget() });
    calls[0].resolve(true);
    await flush();
    expect(onlineManager.isOnline()).toBe(true);

    vi.advanceTimersByTime(CONNECTIVITY_INTERVAL_MS);
    answer(calls[1] as never);
    await flush();
    expect(onlineManager.isOnline()).toBe(false);
  });

  test("an older check answering after a newer one leaves the newer answer", async () => {
    const { probe, calls } = controlledProbe();
    const events = new EventTarget();
    startConnectivityWatcher({ probe, events });
    calls[0].resolve(true);
    await flush();

    // The network goes: a slow check is under way when the focus check answers offline.
    events.dispatchEvent(new Event("focus"));
    events.dispatchEvent(new Event("offline"));
    calls[2].resolve(false);
    await flush();
    expect(onlineManager.isOnline()).toBe(false);
    calls[1].resolve(true);
    await flush();
    expect(onlineManager.isOnline()).toBe(false);

    // An older check still counts while no newer one has answered.
    events.dispatchEvent(new Event("online"));
    events.dispatchEvent(new Event("focus"));
    calls[3].resolve(true);
    await flush();
    expect(onlineManager.isOnline()).toBe(true);
    calls[4].resolve(false);
    await flush();
    expect(onlineManager.isOnline()).toBe(false);
  });

  test("a replaced watcher removes its listeners and interval and drops late answers", async () => {
    const { probe, calls } = controlledProbe();
    const events = new EventTarget();
    const seen: boolean[] = [];
    const stop = connectivityWatcher({ probe, events })((online) => seen.push(online));
    calls[0].resolve(true);
    await flush();
    events.dispatchEvent(new Event("focus"));
    stop();
    calls[1].resolve(false);
    await flush();
    events.dispatchEvent(new Event("focus"));
    await vi.advanceTimersByTimeAsync(CONNECTIVITY_INTERVAL_MS * 2);
    expect(probe).toHaveBeenCalledTimes(2);
    expect(seen).toEqual([true]);
  });
});
