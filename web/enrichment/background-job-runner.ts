// The runner that attaches every job to the opened library and follows the network: network
// jobs pause while offline, and a reconnect scans every job.
import type { LibraryService } from "../library/library-service";
import type { AppContext } from "./app-context";
import type { BackgroundJob, JobScope } from "./background-job";

export interface NetworkWatch {
  isOnline(): boolean;
  // Told the new state at every change; gives the unsubscribe.
  subscribe(listener: (online: boolean) => void): () => void;
}

export interface BackgroundJobRunnerOptions {
  app: AppContext;
  network: NetworkWatch;
  maxDurationMs?: Partial<Record<string, number>>;
  onError(jobId: string, error: unknown): void;
}

export class BackgroundJobRunner {
  readonly jobs: readonly BackgroundJob<any, any>[];
  readonly options: BackgroundJobRunnerOptions;
  private library: LibraryService | undefined;
  private stopWatchingNetwork: (() => void) | undefined;

  constructor(jobs: readonly BackgroundJob<any, any>[], options: BackgroundJobRunnerOptions) {
    this.jobs = jobs;
    this.options = options;
  }

  get jobIds(): string[] {
    return this.jobs.map((job) => job.id);
  }

  job(id: string): BackgroundJob<any, any> | undefined {
    return this.jobs.find((job) => job.id === id);
  }

  start(library: LibraryService): void {
    if (this.library === library) return;
    this.stop();
    this.library = library;
    const { app, network, maxDurationMs, onError } = this.options;
    const scope: JobScope = { library, app, isOnline: () => network.isOnline() };
    for (const job of this.jobs) job.attach({ scope, maxDurationMs: maxDurationMs?.[job.id], onError });
    this.followNetwork(network.isOnline());
    this.stopWatchingNetwork = network.subscribe((online) => {
      this.followNetwork(online);
      if (online) void this.findWaiting();
    });
    void this.findWaiting();
  }

  stop(): void {
    if (!this.library) return;
    this.stopWatchingNetwork?.();
    this.stopWatchingNetwork = undefined;
    this.library = undefined;
    for (const job of this.jobs) job.attach(undefined);
  }

  async findWaiting(): Promise<void> {
    await Promise.all(this.jobs.map((job) => job.findWaiting()));
  }

  followNetwork(online: boolean): void {
    for (const job of this.jobs) {
      if (online || !job.needsNetwork) job.start();
      else job.pause();
    }
  }
}
