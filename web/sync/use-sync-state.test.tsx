// @vitest-environment happy-dom
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { renderHook, act } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { SYNC_METHOD_KEY } from "../enrichment/first-cloud-sync";
import type { LibraryService } from "../library/library-service";
import { sinceLastSyncText, useSyncState } from "./use-sync-state";
import { localChangeDelayMs } from "./sync-status";

let client: QueryClient;
const wrapper = ({ children }: { children: ReactNode }) => <QueryClientProvider client={client}>{children}</QueryClientProvider>;

function library() {
  const listeners = new Set<() => void>();
  const syncWith = vi.fn(async () => ({ uploaded: 1, downloaded: 0 }));
  const services = {
    sync: { syncWith },
    database: {
      onLocalChange: (listener: () => void) => {
        listeners.add(listener);
        return () => listeners.delete(listener);
      },
    },
  } as unknown as LibraryService;
  return { services, syncWith, change: () => listeners.forEach((listener) => listener()) };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "error").mockImplementation(() => {});
  client = new QueryClient();
  localStorage.clear();
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

test("with iCloud chosen, the opened library syncs at once and 5 s after a local change", async () => {
  localStorage.setItem(SYNC_METHOD_KEY, "icloud");
  const { services, syncWith, change } = library();
  const { result } = renderHook(() => useSyncState(services), { wrapper });
  await act(() => vi.advanceTimersByTimeAsync(0));
  expect(syncWith).toHaveBeenCalledTimes(1);
  expect(result.current).toMatchObject({ method: "icloud", state: "synced", isCloudSyncEnabled: true, problem: null });
  expect(result.current.lastSyncedAt).not.toBe(null);
  change();
  await act(() => vi.advanceTimersByTimeAsync(localChangeDelayMs));
  expect(syncWith).toHaveBeenCalledTimes(2);
});

test("a stored method that isn't one of the three reads as off and nothing runs", async () => {
  localStorage.setItem(SYNC_METHOD_KEY, '"icloud"');
  const { services, syncWith } = library();
  const { result } = renderHook(() => useSyncState(services), { wrapper });
  await act(() => vi.advanceTimersByTimeAsync(200_000));
  expect(syncWith).not.toHaveBeenCalled();
  expect(result.current.state).toBe("off");
  expect(result.current.isCloudSyncEnabled).toBe(false);
});

test("saving a method stores it as plain text and runs with it", async () => {
  const { services, syncWith } = library();
  const { result } = renderHook(() => useSyncState(services), { wrapper });
  act(() => result.current.saveMethod("icloud"));
  await act(() => vi.advanceTimersByTimeAsync(0));
  expect(localStorage.getItem(SYNC_METHOD_KEY)).toBe("icloud");
  expect(syncWith).toHaveBeenCalledTimes(1);
});

test("the time since the last sync is in words", () => {
  expect(sinceLastSyncText(null)).toBe(null);
  expect(sinceLastSyncText(0, 2 * 60_000)).toBe("2 minutes ago");
});
