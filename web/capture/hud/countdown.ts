// The display's countdown: 5,000 ms that pause while held and resume where they stopped.
export const COUNTDOWN_MS = 5000;

export class Countdown {
  private elapsed = 0;
  private startedAt: number | undefined;
  private timer: ReturnType<typeof setTimeout> | undefined;
  private readonly holds = new Set<string>();
  private done = false;

  constructor(
    private readonly onDone: () => void,
    private readonly duration = COUNTDOWN_MS,
  ) {
    this.run();
  }

  /** The share of the bar drawn, 0 to 1. */
  progress(now = Date.now()): number {
    const running = this.startedAt === undefined ? 0 : now - this.startedAt;
    return Math.min(1, (this.elapsed + running) / this.duration);
  }

  get paused(): boolean {
    return this.holds.size > 0;
  }

  /** Pauses for a reason (pointer over the card, focus in the field) until that reason is released. */
  hold(reason: string): void {
    if (this.done || this.holds.has(reason)) return;
    this.holds.add(reason);
    if (this.holds.size === 1) this.stop();
  }

  release(reason: string): void {
    if (!this.holds.delete(reason) || this.holds.size > 0 || this.done) return;
    this.run();
  }

  cancel(): void {
    this.done = true;
    this.stop();
  }

  private stop(): void {
    if (this.startedAt !== undefined) this.elapsed += Date.now() - this.startedAt;
    this.startedAt = undefined;
    if (this.timer !== undefined) clearTimeout(this.timer);
    this.timer = undefined;
  }

  private run(): void {
    this.startedAt = Date.now();
    this.timer = setTimeout(() => {
      this.stop();
      this.done = true;
      this.onDone();
    }, Math.max(0, this.duration - this.elapsed));
  }
}

/** The pending badge is shown only for more than one save in progress. */
export function showsPendingBadge(pending: number): boolean {
  return pending > 1;
}
