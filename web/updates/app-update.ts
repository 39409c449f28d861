// The page's updater: its stage, the announced version and the held release; looks for an
// update (one at a time, never while a release is held), installs the held one and restarts.
// Watching looks at start, every hour and on focus more than five minutes after the last look.
import { invoke, relaunch } from "../pages/shell";

export type UpdateStage = "current" | "checking" | "downloading" | "ready" | "installing" | "failed";

export const UPDATE_CHECK_PERIOD_MS = 3_600_000;
export const UPDATE_FOCUS_THRESHOLD_MS = 300_000;
export const UPDATE_PROBLEM_TEXT = "Quarn couldn’t reach the update server.";
// The native updater's answer in a build that names no update server: said as it is.
export const NO_UPDATE_SERVER_TEXT = "This build of Quarn has no update server.";

// A release the updater announced: newer than the running version.
export interface AnnouncedRelease {
  id: number;
  version: string;
  currentVersion: string;
  notes: string;
  pubDate: string;
}

export interface UpdaterOperations {
  check(): Promise<AnnouncedRelease | null>;
  download(release: AnnouncedRelease): Promise<void>;
  install(release: AnnouncedRelease): Promise<void>;
  restart(): Promise<void>;
}

export const shellUpdaterOperations: UpdaterOperations = {
  check: () => invoke<AnnouncedRelease | null>("check_for_update"),
  download: async (release) => {
    await invoke("download_update", { id: release.id });
  },
  install: async (release) => {
    await invoke("install_update", { id: release.id });
  },
  restart: () => relaunch(),
};

export interface AppUpdateState {
  stage: UpdateStage;
  newVersion: string | null;
  // Set when the last look failed because this build has no update server.
  noServer?: boolean;
}

export interface UpdateLog {
  info(message: string, detail?: unknown): void;
  error(message: string, detail?: unknown): void;
}

export interface WatchTarget {
  addEventListener(type: "focus", listener: () => void): void;
  removeEventListener(type: "focus", listener: () => void): void;
}

export interface AppUpdateOptions {
  operations?: UpdaterOperations;
  now?: () => number;
  log?: UpdateLog;
}

const consoleLog: UpdateLog = {
  info: (message, detail) => console.info(message, ...(detail === undefined ? [] : [detail])),
  error: (message, detail) => console.error(message, ...(detail === undefined ? [] : [detail])),
};

export class AppUpdate {
  private state: AppUpdateState = { stage: "current", newVersion: null };
  private held: AnnouncedRelease | null = null;
  private lastCheckStartedAt = 0;
  private running = false;
  private readonly listeners = new Set<() => void>();
  private readonly operations: UpdaterOperations;
  private readonly now: () => number;
  private readonly log: UpdateLog;

  constructor(options: AppUpdateOptions = {}) {
    this.operations = options.operations ?? shellUpdaterOperations;
    this.now = options.now ?? Date.now;
    this.log = options.log ?? consoleLog;
  }

  snapshot = (): AppUpdateState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private set(next: Partial<AppUpdateState>): void {
    this.state = { ...this.state, ...next };
    for (const listener of this.listeners) listener();
  }

  lookForUpdate = async (): Promise<void> => {
    if (this.held || this.running) return;
    this.running = true;
    this.lastCheckStartedAt = this.now();
    this.set({ stage: "checking", noServer: undefined });
    try {
      const release = await this.operations.check();
      if (!release) {
        this.log.info("✅ Quarn is up to date.");
        this.set({ stage: "current" });
        return;
      }
      this.log.info("⬇️ Quarn update found.", release.version);
      this.set({ stage: "downloading", newVersion: release.version });
      await this.operations.download(release);
      this.held = release;
      this.log.info("✅ Quarn update downloaded.", release.version);
      this.set({ stage: "ready" });
    } catch (error) {
      if (String(error instanceof Error ? error.message : error) === NO_UPDATE_SERVER_TEXT) {
        this.log.info("ℹ️ This build of Quarn has no update server.");
        this.set({ stage: "failed", noServer: true });
        return;
      }
      this.log.error("❌ Quarn update check or download failed.", error);
      this.set({ stage: "failed" });
    } finally {
      this.running = false;
    }
  };

  installUpdate = async (): Promise<void> => {
    const release = this.held;
    if (!release) return;
    this.set({ stage: "installing" });
    try {
      await this.operations.install(release);
      await this.operations.restart();
    } catch (error) {
      // The updater drops a release whose install failed, so the next look checks afresh.
      this.held = null;
      this.log.error("❌ Quarn update installation failed.", error);
      this.set({ stage: "failed" });
    }
  };

  // Looks now, every hour and on focus after the threshold; gives the function that stops it.
  watch(target: WatchTarget, timers: Pick<typeof globalThis, "setInterval" | "clearInterval"> = globalThis): () => void {
    void this.lookForUpdate();
    const timer = timers.setInterval(() => void this.lookForUpdate(), UPDATE_CHECK_PERIOD_MS);
    const onFocus = () => {
      if (this.now() - this.lastCheckStartedAt > UPDATE_FOCUS_THRESHOLD_MS) void this.lookForUpdate();
    };
    target.addEventListener("focus", onFocus);
    return () => {
      timers.clearInterval(timer);
      target.removeEventListener("focus", onFocus);
    };
  }
}

export function updateProblem(stage: UpdateStage, noServer = false): string | null {
  if (stage !== "failed") return null;
  return noServer ? NO_UPDATE_SERVER_TEXT : UPDATE_PROBLEM_TEXT;
}
