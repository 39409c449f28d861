// The main window's sync state: one scheduler per page over the opened library's engine, the
// method in local storage, the connectivity watcher's verdict, the library's local changes and
// the settings window, which receives every change of the status.
import { onlineManager, useQueryClient, type QueryClient } from "@tanstack/react-query";
import dayjs from "dayjs";
import relativeTime from "dayjs/plugin/relativeTime";
import { useEffect, useSyncExternalStore } from "react";
import { readSyncMethod, SYNC_METHOD_KEY, type SyncMethod } from "../enrichment/first-cloud-sync";
import { refreshLibraryQueries } from "../library/library-context";
import type { LibraryService } from "../library/library-service";
import { emitTo, fetch as shellFetch } from "../pages/shell";
import type { CloudStorage } from "./cloud-storage";
import { readGoogleDriveAccessToken } from "./google-drive-connection";
import { GoogleDriveRemote } from "./google-drive-remote";
import { googleDriveUnavailableInBuild, isGoogleDriveAvailable, readGoogleEndpoints } from "./google-drive-settings";
import { ICloudRemote } from "./icloud-remote";
import { SYNC_STATUS_EVENT, SyncScheduler, type SyncEngine, type SyncStatus } from "./sync-status";

dayjs.extend(relativeTime);

export { googleDriveNotConnected } from "./google-drive-connection";

export function writeSyncMethod(method: SyncMethod): void {
  try {
    globalThis.localStorage?.setItem(SYNC_METHOD_KEY, method);
  } catch {
    // Storage that can't be written keeps the old method.
  }
}

// A build without Google's OAuth client has no Google Drive: every call says so.
const unavailableDrive: CloudStorage = {
  placeName: "Google Drive",
  download: () => Promise.reject(new Error(googleDriveUnavailableInBuild)),
  upload: () => Promise.reject(new Error(googleDriveUnavailableInBuild)),
  delete: () => Promise.reject(new Error(googleDriveUnavailableInBuild)),
};

// A new remote for every run, so each run looks its Drive folders up afresh.
export function makeRemote(method: "icloud" | "google-drive"): CloudStorage {
  if (method === "icloud") return new ICloudRemote();
  if (!isGoogleDriveAvailable()) return unavailableDrive;
  return new GoogleDriveRemote({
    fetch: (input, init) => shellFetch(input, init),
    accessToken: readGoogleDriveAccessToken,
    apiOrigin: readGoogleEndpoints().driveApi,
  });
}

interface PageSync {
  scheduler: SyncScheduler;
  listeners: Set<() => void>;
  status: SyncStatus;
}

const pageSyncs = new WeakMap<QueryClient, PageSync>();

export function pageSyncFor(client: QueryClient): PageSync {
  let sync = pageSyncs.get(client);
  if (!sync) {
    const listeners = new Set<() => void>();
    const made: PageSync = { listeners, status: { method: "off", state: "off", lastSyncedAt: null, problem: null } } as PageSync;
    made.scheduler = new SyncScheduler({
      readMethod: () => readSyncMethod(),
      writeMethod: writeSyncMethod,
      makeRemote,
      refreshViews: () => refreshLibraryQueries(client),
      onStatus: (status) => {
        made.status = status;
        for (const listener of [...listeners]) listener();
        emitTo("settings", SYNC_STATUS_EVENT, status).catch(() => undefined);
      },
    });
    made.status = made.scheduler.status();
    sync = made;
    pageSyncs.set(client, sync);
  }
  return sync;
}

export interface SyncState extends SyncStatus {
  isCloudSyncEnabled: boolean;
  syncNow(): void;
  saveMethod(method: SyncMethod): void;
  rereadMethod(): void;
  syncChanges(): void;
}

// The engine that the library's opener started, if any.
function isSyncEngine(engine: unknown): engine is SyncEngine {
  return typeof (engine as Partial<SyncEngine> | undefined)?.syncWith === "function";
}

export function useSyncState(services: LibraryService | null): SyncState {
  const client = useQueryClient();
  const sync = pageSyncFor(client);
  const { scheduler } = sync;
  const status = useSyncExternalStore(
    (listener) => {
      sync.listeners.add(listener);
      return () => sync.listeners.delete(listener);
    },
    () => sync.status,
  );

  useEffect(() => {
    scheduler.setOnline(onlineManager.isOnline());
    return onlineManager.subscribe((online) => scheduler.setOnline(online));
  }, [scheduler]);

  useEffect(() => {
    // A page's fake library may come without an engine or an index.
    if (!services || !isSyncEngine(services.sync)) return;
    scheduler.setEngine(services.sync);
    const unsubscribe = services.database?.onLocalChange(() => scheduler.syncChanges());
    return () => {
      unsubscribe?.();
      scheduler.setEngine(null);
    };
  }, [services, scheduler]);

  useEffect(() => {
    if (typeof window === "undefined") return;
    const onStorage = (event: StorageEvent) => {
      if (event.key === SYNC_METHOD_KEY) scheduler.rereadMethod();
    };
    window.addEventListener("storage", onStorage);
    return () => window.removeEventListener("storage", onStorage);
  }, [scheduler]);

  return {
    ...status,
    isCloudSyncEnabled: status.method !== "off",
    syncNow: () => scheduler.syncNow(),
    saveMethod: (method) => scheduler.saveMethod(method),
    rereadMethod: () => scheduler.rereadMethod(),
    syncChanges: () => scheduler.syncChanges(),
  };
}

// The sidebar's time since the last sync, in words ("2 minutes ago").
export function sinceLastSyncText(lastSyncedAt: number | null, now: number = Date.now()): string | null {
  return lastSyncedAt === null ? null : dayjs(lastSyncedAt).from(now);
}
