// A first-in first-out work queue with a concurrency limit, a paused state and a time limit
// per task. A task past its limit fails at that moment with a `JobTimeoutError` (its signal
// fires with the same error) and its slot is freed whether or not its work has stopped.

export class JobTimeoutError extends Error {
  constructor(timeoutMs: number) {
    super(`The run took longer than ${timeoutMs} ms.`);
    this.name = "JobTimeoutError";
  }
}

// The time-out errors this queue raised, told apart from any error a task throws itself.
const raisedTimeouts = new WeakSet<object>();

export function isQueueTimeout(error: unknown): boolean {
  return typeof error === "object" && error !== null && raisedTimeouts.has(error);
}

// A waiting task removed before it started settles with this error.
export class QueueCancelledError extends Error {
  constructor() {
    super("The run was removed from the queue before it started.");
    this.name = "QueueCancelledError";
  }
}

export type QueueTask<T> = (signal: AbortSignal) => Promise<T>;

interface Entry {
  task: QueueTask<unknown>;
  timeoutMs: number | undefined;
  resolve(value: unknown): void;
  reject(error: unknown): void;
}

export interface WorkQueueOptions {
  concurrency: number;
  // Started tasks stay in the queue's count until they settle or pass this limit.
  timeoutMs?: number;
}

export class WorkQueue {
  private readonly concurrency: number;
  private readonly timeoutMs: number | undefined;
  private readonly waiting: Entry[] = [];
  private running = 0;
  private paused = true;

  constructor(options: WorkQueueOptions) {
    this.concurrency = Math.max(1, options.concurrency);
    this.timeoutMs = options.timeoutMs;
  }

  get isPaused(): boolean {
    return this.paused;
  }

  // Tasks waiting for a slot.
  get size(): number {
    return this.waiting.length;
  }

  // Tasks started and not yet settled or timed out.
  get pending(): number {
    return this.running;
  }

  add<T>(task: QueueTask<T>, options: { timeoutMs?: number } = {}): Promise<T> {
    return new Promise<T>((resolve, reject) => {
      this.waiting.push({
        task: task as QueueTask<unknown>,
        timeoutMs: options.timeoutMs ?? this.timeoutMs,
        resolve: resolve as (value: unknown) => void,
        reject,
      });
      this.next();
    });
  }

  start(): void {
    this.paused = false;
    this.next();
  }

  pause(): void {
    this.paused = true;
  }

  // Removes every task that has not started; each settles with a QueueCancelledError.
  clear(): void {
    const dropped = this.waiting.splice(0);
    for (const entry of dropped) entry.reject(new QueueCancelledError());
  }

  private next(): void {
    while (!this.paused && this.running < this.concurrency && this.waiting.length > 0) {
      this.run(this.waiting.shift() as Entry);
    }
  }

  private run(entry: Entry): void {
    this.running += 1;
    const controller = new AbortController();
    let settled = false;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const settle = (outcome: () => void) => {
      if (settled) return;
      settled = true;
      if (timer !== undefined) clearTimeout(timer);
      this.running -= 1;
      outcome();
      this.next();
    };
    if (entry.timeoutMs !== undefined && Number.isFinite(entry.timeoutMs)) {
      const limit = entry.timeoutMs;
      timer = setTimeout(() => {
        const error = new JobTimeoutError(limit);
        raisedTimeouts.add(error);
        settle(() => entry.reject(error));
        controller.abort(error);
      }, limit);
    }
    let work: Promise<unknown>;
    try {
      work = Promise.resolve(entry.task(controller.signal));
    } catch (error) {
      work = Promise.reject(error);
    }
    work.then(
      (value) => settle(() => entry.resolve(value)),
      (error: unknown) => settle(() => entry.reject(error)),
    );
  }
}
