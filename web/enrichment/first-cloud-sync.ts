// Whether the first cloud sync of this page has finished: false when the page loads, true
// once and for good as soon as sync is off or a sync reports its last-synced time.
export type SyncMethod = "off" | "google-drive" | "icloud";

export const SYNC_METHOD_KEY = "quarn.sync-method";

// The stored plain text when it names a method; "off" for anything else or unreadable storage.
export function readSyncMethod(storage: () => Storage | undefined = () => globalThis.localStorage): SyncMethod {
  let text: string | null = null;
  try {
    text = storage()?.getItem(SYNC_METHOD_KEY) ?? null;
  } catch {
    return "off";
  }
  return text === "google-drive" || text === "icloud" ? text : "off";
}

export interface FirstCloudSync {
  hasFinished(): boolean;
  // Looks again at the sync method and the last-synced time; true when it has just finished.
  update(lastSyncedAt?: number | null): boolean;
}

export function firstCloudSync(syncMethod: () => SyncMethod = readSyncMethod): FirstCloudSync {
  let finished = false;
  const update = (lastSyncedAt?: number | null) => {
    if (finished) return false;
    if (syncMethod() === "off" || (lastSyncedAt !== undefined && lastSyncedAt !== null)) {
      finished = true;
      return true;
    }
    return false;
  };
  return {
    hasFinished() {
      update();
      return finished;
    },
    update,
  };
}
