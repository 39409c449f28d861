// The main window's check for due reminders: at once, then every 30,000 ms; a tick while a check
// still runs is skipped. Due reminders are marked shown at the time they were found due, the
// cached queries refreshed, and then they are notified.
import type { LibraryItem } from "../../library/repositories/item-rows";

export const REMINDER_CHECK_INTERVAL_MS = 30_000;

export interface ReminderCheckSteps {
  due(now: Date): Promise<LibraryItem[]>;
  markShown(itemIds: readonly string[], now: Date): Promise<void>;
  refresh(): Promise<void> | void;
  notify(reminders: readonly { title: string }[]): Promise<void>;
  now(): Date;
}

// One check at a time: a call while one runs does nothing.
export function reminderCheck(steps: ReminderCheckSteps): () => Promise<void> {
  let running = false;
  return async () => {
    if (running) return;
    running = true;
    try {
      const now = steps.now();
      const due = await steps.due(now);
      if (due.length === 0) return;
      await steps.markShown(
        due.map((item) => item.id),
        now,
      );
      await steps.refresh();
      await steps.notify(due.map((item) => ({ title: item.title })));
    } catch (error) {
      console.error("❌ Due reminders couldn't be checked.", error);
    } finally {
      running = false;
    }
  };
}

// Starts the checks; answers the stop.
export function startReminderCheck(steps: ReminderCheckSteps, intervalMs = REMINDER_CHECK_INTERVAL_MS): () => void {
  const check = reminderCheck(steps);
  void check();
  const timer = setInterval(() => void check(), intervalMs);
  return () => clearInterval(timer);
}
