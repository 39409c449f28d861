// When the main window syncs, with which remote, and what it tells the rest of the page: a run at
// once when sync becomes enabled or the method changes, every 120 s after the previous run, 5 s
// after the first unsynced local change, and on "Sync now". Google Drive waits while offline;
// iCloud Drive runs whatever the network says. Only a request that never got an answer is
// retried, at most 3 times.
import type { SyncMethod } from "../enrichment/first-cloud-sync";
import type { CloudStorage } from "./cloud-storage";
import type { Transferred } from "./library-sync-run";

export type { SyncMethod } from "../enrichment/first-cloud-sync";

export type SyncStateName = "off" | "syncing" | "offline" | "failed" | "synced";

export interface SyncStatus {
  method: SyncMethod;
  state: SyncStateName;
  lastSyncedAt: number | null;
  problem: string | null;
}

// The event that carries every status change to the settings window.
export const SYNC_STATUS_EVENT = "settings://sync-status";
export const rerunIntervalMs = 120_000;
export const localChangeDelayMs = 5_000;
export const maxRetries = 3;
export const networkErrorMarker = "error sending request";

export const unreachableProblem = "Couldn’t reach Google Drive. Check your connection, then press Sync now.";
export const unfinishedProblem = "Sync didn’t finish. Press Sync now to try again.";

export function problemText(error: unknown): string {
  const text = typeof error === "string" ? error : error instanceof Error ? error.message : String(error ?? "");
  if (text.includes(networkErrorMarker)) return unreachableProblem;
  return text === "" ? unfinishedProblem : text;
}

export interface SyncEngine {
  syncWith(remote: CloudStorage, onItemsArrived?: () => void): Promise<Transferred>;
}

export interface SyncTimers {
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export interface SyncSchedulerOptions {
  readMethod(): SyncMethod;
  writeMethod(method: SyncMethod): void;
  // A new remote for every run.
  makeRemote(method: Exclude<SyncMethod, "off">): CloudStorage;
  // Marks the library views stale; the promise settles when they have been read again.
  refreshViews(): Promise<void> | void;
  onStatus?(status: SyncStatus): void;
  now?(): number;
  timers?: SyncTimers;
}

interface MethodEntry {
  lastSyncedAt: number | null;
  result: Transferred | null;
  failed: boolean;
  problem: string | null;
}

const realTimers: SyncTimers = {
  setTimeout: (run, ms) => globalThis.setTimeout(run, ms),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
};

// Back-off between retries: 1 s, 2 s, 4 s (capped at 30 s).
const retryDelayMs = (attempt: number) => Math.min(1000 * 2 ** attempt, 30_000);

export class SyncScheduler {
  private readonly options: SyncSchedulerOptions;
  private readonly timers: SyncTimers;
  private engine: SyncEngine | null = null;
  private method: SyncMethod;
  private online = false;
  private readonly entries = new Map<SyncMethod, MethodEntry>();
  private fetching = 0;
  // A run was asked for while another was under way; it starts when that one settles, with the
  // method in force then.
  private followUp = false;
  private waitingForNetwork = false;
  private intervalTimer: unknown = null;
  private changeTimer: unknown = null;
  private lastStatus: SyncStatus | null = null;

  constructor(options: SyncSchedulerOptions) {
    this.options = options;
    this.timers = options.timers ?? realTimers;
    this.method = options.readMethod();
  }

  get isCloudSyncEnabled(): boolean {
    return this.method !== "off";
  }

  // The opened library's engine (null while no library is open); an engine arriving enables sync.
  setEngine(engine: SyncEngine | null): void {
    const was = this.enabled();
    this.engine = engine;
    if (!was && this.enabled()) this.request();
    if (!this.enabled()) this.clearTimers();
    this.tell();
  }

  // The connectivity watcher's verdict; the page starts offline.
  setOnline(online: boolean): void {
    this.online = online;
    if (online && this.waitingForNetwork) {
      this.waitingForNetwork = false;
      this.request();
    }
    this.tell();
  }

  saveMethod(method: SyncMethod): void {
    this.options.writeMethod(method);
    this.switchTo(method);
  }

  rereadMethod(): void {
    this.switchTo(this.options.readMethod());
  }

  syncNow(): void {
    this.request();
  }

  // Asks for a sync 5 s after the first local change; later changes ride along.
  syncChanges(): void {
    if (this.changeTimer !== null || !this.enabled()) return;
    this.changeTimer = this.timers.setTimeout(() => {
      this.changeTimer = null;
      this.request();
    }, localChangeDelayMs);
  }

  status(): SyncStatus {
    const entry = this.entry(this.method);
    let state: SyncStateName;
    if (this.method === "off") state = "off";
    else if (this.fetching > 0 || this.followUp) state = "syncing";
    else if (this.waitingForNetwork) state = "offline";
    else if (entry.failed) state = "failed";
    else state = "synced";
    return { method: this.method, state, lastSyncedAt: entry.lastSyncedAt, problem: entry.failed ? entry.problem : null };
  }

  lastResult(): Transferred | null {
    return this.entry(this.method).result;
  }

  stop(): void {
    this.clearTimers();
    this.engine = null;
  }

  private enabled(): boolean {
    return this.engine !== null && this.method !== "off";
  }

  private entry(method: SyncMethod): MethodEntry {
    let entry = this.entries.get(method);
    if (!entry) {
      entry = { lastSyncedAt: null, result: null, failed: false, problem: null };
      this.entries.set(method, entry);
    }
    return entry;
  }

  private switchTo(method: SyncMethod): void {
    if (method === this.method) return;
    this.method = method;
    this.waitingForNetwork = false;
    this.clearTimers();
    if (this.enabled()) this.request();
    this.tell();
  }

  private clearTimers(): void {
    if (this.intervalTimer !== null) this.timers.clearTimeout(this.intervalTimer);
    if (this.changeTimer !== null) this.timers.clearTimeout(this.changeTimer);
    this.intervalTimer = null;
    this.changeTimer = null;
  }

  // Runs never overlap: a request during a run becomes the one follow-up, which takes the
  // method in force when it starts, so a method left meanwhile is not synced again and each
  // method's entry only ever holds the outcome of its own runs.
  private request(fromInterval = false): void {
    if (!this.enabled()) return;
    if (this.fetching > 0) {
      if (!fromInterval) this.followUp = true;
      this.tell();
      return;
    }
    if (this.method === "google-drive" && !this.online) {
      this.waitingForNetwork = true;
      this.tell();
      return;
    }
    void this.run(this.method as Exclude<SyncMethod, "off">);
  }

  private async run(method: Exclude<SyncMethod, "off">): Promise<void> {
    const engine = this.engine!;
    const entry = this.entry(method);
    this.fetching++;
    this.tell();
    try {
      let result: Transferred | undefined;
      for (let attempt = 0; ; attempt++) {
        try {
          result = await engine.syncWith(this.options.makeRemote(method), () => void this.refreshQuietly());
          break;
        } catch (error) {
          // A method switched away from is not tried again: the follow-up takes the one in force.
          if (attempt >= maxRetries || !isNetworkError(error) || method !== this.method) throw error;
          await new Promise<void>((done) => this.timers.setTimeout(done, retryDelayMs(attempt)));
          if (method !== this.method) throw error;
        }
      }
      if (result.downloaded > 0) await this.refreshQuietly();
      entry.result = result;
      entry.lastSyncedAt = (this.options.now ?? Date.now)();
      entry.failed = false;
      entry.problem = null;
    } catch (error) {
      entry.failed = true;
      entry.problem = problemText(error);
    } finally {
      this.fetching--;
      if (this.followUp) {
        this.followUp = false;
        this.request();
      } else if (method === this.method && this.enabled()) {
        this.scheduleInterval();
      }
      this.tell();
    }
  }

  private scheduleInterval(): void {
    if (this.intervalTimer !== null) this.timers.clearTimeout(this.intervalTimer);
    this.intervalTimer = this.timers.setTimeout(() => {
      this.intervalTimer = null;
      this.request(true);
    }, rerunIntervalMs);
  }

  private async refreshQuietly(): Promise<void> {
    try {
      await this.options.refreshViews();
    } catch (error) {
      console.error("❌ The library views couldn't be refreshed after a sync.", error);
    }
  }

  private tell(): void {
    const status = this.status();
    const last = this.lastStatus;
    if (
      last &&
      last.method === status.method &&
      last.state === status.state &&
      last.lastSyncedAt === status.lastSyncedAt &&
      last.problem === status.problem
    ) {
      return;
    }
    this.lastStatus = status;
    this.options.onStatus?.(status);
  }
}

function isNetworkError(error: unknown): boolean {
  const text = typeof error === "string" ? error : error instanceof Error ? error.message : String(error ?? "");
  return text.includes(networkErrorMarker);
}
