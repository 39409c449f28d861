// One background job: a named queue of runs, at most one per key (the item id), with its own
// concurrency, time limit and need for the network, and a scan that finds the inputs that
// still wait. Results never reject.
import type { LibraryService } from "../library/library-service";
import type { AppContext } from "./app-context";
import { isQueueTimeout, QueueCancelledError, WorkQueue } from "./work-queue";

export interface JobScope {
  library: LibraryService;
  app: AppContext;
  isOnline: () => boolean;
}

export interface RunScope extends JobScope {
  // Fires when the run's time limit passes; the work writes nothing once it has fired.
  signal: AbortSignal;
}

export interface JobInput {
  itemId: string;
}

export interface JobDefinition<I extends JobInput = JobInput, O = unknown> {
  id: string;
  concurrency?: number;
  maxDurationMs: number;
  needsNetwork?: boolean;
  key(input: I): string;
  findWaiting?(scope: JobScope): Promise<I[]>;
  run(input: I, scope: RunScope): Promise<O>;
  onStart?(input: I, scope: JobScope): unknown;
  onSuccess?(input: I, output: O, scope: JobScope & { durationMs: number }): unknown;
  onFailure?(input: I, scope: JobScope & { error: unknown; isTimeout: boolean; durationMs: number }): unknown;
  onIdle?(scope: JobScope): unknown;
}

export type JobRunResult<O = unknown> =
  | { ok: true; output: O }
  | { ok: false; error: unknown; isTimeout: boolean; isCancelled: boolean };

export interface JobAttachment {
  scope: JobScope;
  maxDurationMs?: number;
  // Errors outside a run: a scan or a hook that threw.
  onError(jobId: string, error: unknown): void;
}

export interface TriggerOptions {
  maxDurationMs?: number;
}

export function notStartedMessage(id: string): string {
  return `Background job ${id} hasn't started.`;
}

function cancelled(error: unknown): JobRunResult<never> {
  return { ok: false, error, isTimeout: false, isCancelled: true };
}

export class BackgroundJob<I extends JobInput = JobInput, O = unknown> {
  readonly definition: JobDefinition<I, O>;
  private readonly queue: WorkQueue;
  private readonly runs = new Map<string, Promise<JobRunResult<O>>>();
  private readonly listeners = new Set<() => void>();
  private idleWaiters: (() => void)[] = [];
  private attachment: JobAttachment | undefined;
  private findsWaitingWhenIdle = false;
  private laterFindWaiting: ReturnType<typeof setTimeout> | undefined;

  constructor(definition: JobDefinition<I, O>) {
    this.definition = definition;
    this.queue = new WorkQueue({ concurrency: definition.concurrency ?? 1, timeoutMs: definition.maxDurationMs });
  }

  get id(): string {
    return this.definition.id;
  }

  get needsNetwork(): boolean {
    return this.definition.needsNetwork ?? false;
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }

  trigger(input: I, options?: TriggerOptions): void {
    void this.triggerAndWait(input, options);
  }

  triggerMany(inputs: readonly I[]): void {
    for (const input of inputs) {
      if (!this.runs.has(this.definition.key(input))) this.trigger(input);
    }
  }

  triggerAndWait(input: I, options: TriggerOptions = {}): Promise<JobRunResult<O>> {
    const attachment = this.attachment;
    if (!attachment) return Promise.resolve(cancelled(new Error(notStartedMessage(this.id))));
    const key = this.definition.key(input);
    const pending = this.runs.get(key);
    if (pending) return pending;
    const limit = options.maxDurationMs ?? attachment.maxDurationMs ?? this.definition.maxDurationMs;
    const result = this.execute(input, limit, attachment);
    this.runs.set(key, result);
    this.tell();
    void result.then(() => this.finish(key, result));
    return result;
  }

  async findWaiting(): Promise<void> {
    const attachment = this.attachment;
    const scan = this.definition.findWaiting;
    if (!attachment || !scan) return;
    if (this.runs.size > 0) this.findsWaitingWhenIdle = true;
    let inputs: I[];
    try {
      inputs = await scan.call(this.definition, attachment.scope);
    } catch (error) {
      attachment.onError(this.id, error);
      return;
    }
    if (this.attachment === attachment) this.triggerMany(inputs);
  }

  // One delayed scan in place of any pending one, the scan due when the job becomes idle
  // included: after a busy provider, dropping the waiting runs must not start a scan at once.
  findWaitingAfter(ms: number): void {
    this.findsWaitingWhenIdle = false;
    this.cancelLaterFindWaiting();
    this.laterFindWaiting = setTimeout(() => {
      this.laterFindWaiting = undefined;
      void this.findWaiting();
    }, ms);
  }

  cancelWaiting(): void {
    this.queue.clear();
  }

  isPending(key: string): boolean {
    return this.runs.has(key);
  }

  attach(attachment: JobAttachment | undefined): void {
    if (this.attachment) {
      this.cancelLaterFindWaiting();
      this.queue.pause();
      this.queue.clear();
      this.attachment = undefined;
    }
    this.attachment = attachment;
  }

  start(): void {
    this.queue.start();
  }

  pause(): void {
    this.queue.pause();
  }

  whenIdle(): Promise<void> {
    if (this.runs.size === 0) return Promise.resolve();
    return new Promise((resolve) => this.idleWaiters.push(resolve));
  }

  private cancelLaterFindWaiting(): void {
    if (this.laterFindWaiting !== undefined) clearTimeout(this.laterFindWaiting);
    this.laterFindWaiting = undefined;
  }

  private tell(): void {
    for (const listener of [...this.listeners]) listener();
  }

  private async hook(attachment: JobAttachment, call: () => unknown): Promise<void> {
    try {
      await call();
    } catch (error) {
      attachment.onError(this.id, error);
    }
  }

  private async execute(input: I, limit: number, attachment: JobAttachment): Promise<JobRunResult<O>> {
    const { definition } = this;
    const scope = attachment.scope;
    let startedAt: number | undefined;
    try {
      const output = await this.queue.add<O>(
        async (signal) => {
          startedAt = Date.now();
          await this.hook(attachment, () => definition.onStart?.(input, scope));
          return definition.run(input, { ...scope, signal });
        },
        { timeoutMs: limit },
      );
      const durationMs = Date.now() - (startedAt ?? Date.now());
      await this.hook(attachment, () => definition.onSuccess?.(input, output, { ...scope, durationMs }));
      return { ok: true, output };
    } catch (error) {
      if (error instanceof QueueCancelledError) return cancelled(error);
      const isTimeout = isQueueTimeout(error);
      const durationMs = Date.now() - (startedAt ?? Date.now());
      await this.hook(attachment, () => definition.onFailure?.(input, { ...scope, error, isTimeout, durationMs }));
      return { ok: false, error, isTimeout, isCancelled: false };
    }
  }

  private finish(key: string, result: Promise<JobRunResult<O>>): void {
    if (this.runs.get(key) !== result) return;
    this.runs.delete(key);
    this.tell();
    if (this.runs.size > 0) return;
    const waiters = this.idleWaiters;
    this.idleWaiters = [];
    for (const resolve of waiters) resolve();
    const attachment = this.attachment;
    if (attachment) void this.hook(attachment, () => this.definition.onIdle?.(attachment.scope));
    if (this.findsWaitingWhenIdle) {
      this.findsWaitingWhenIdle = false;
      void this.findWaiting();
    }
  }
}
