// Reminder times: the preset times offered from now, typed times read in ordinary English, their
// short labels, and the reminder of an item that is still to come.
import * as chrono from "chrono-node";
import type { ItemReminder } from "../library/record/item-record";
import { reminderLabel } from "../library/display/reminder-label";

export const MORNING_HOUR = 9;
export const EVENING_HOUR = 18;

export interface ReminderPreset {
  label: string;
  at: Date;
}

export type ReminderReading = { kind: "unreadable" } | { kind: "time"; at: Date } | { kind: "past"; at: Date };

// Local time on the given day offset from now's day, on the hour.
function dayAt(now: Date, days: number, hour: number): Date {
  return new Date(now.getFullYear(), now.getMonth(), now.getDate() + days, hour, 0, 0, 0);
}

/** Later today, tomorrow, the coming Saturday and the Monday of next week, those after now. */
export function reminderPresets(now: Date): ReminderPreset[] {
  const weekday = now.getDay(); // 0 Sunday … 6 Saturday
  const weekend = weekday === 0 || weekday === 6;
  const presets: ReminderPreset[] = [
    { label: "Later today", at: dayAt(now, 0, EVENING_HOUR) },
    { label: "Tomorrow", at: dayAt(now, 1, MORNING_HOUR) },
    { label: weekend ? "Next weekend" : "This weekend", at: dayAt(now, weekday === 6 ? 7 : 6 - weekday, MORNING_HOUR) },
    // The Monday one week after this Sunday-to-Saturday week's Monday.
    { label: "Next week", at: dayAt(now, 8 - weekday, MORNING_HOUR) },
  ];
  return presets.filter((preset) => preset.at.getTime() > now.getTime());
}

/** A typed time: its first date, at the stated hour or else 09:00, and whether it is still ahead. */
export function readReminderTime(text: string, now: Date): ReminderReading {
  const [first] = chrono.casual.parse(text, now, { forwardDate: true });
  if (!first) return { kind: "unreadable" };
  const start = first.start;
  const at = start.date();
  if (start.isCertain("hour")) at.setSeconds(0, 0);
  else at.setHours(MORNING_HOUR, 0, 0, 0);
  return at.getTime() > now.getTime() ? { kind: "time", at } : { kind: "past", at };
}

export function reminderTimeLabel(time: Date, now: Date): string {
  return reminderLabel(time, now);
}

/** The reminder's time while it has not been shown. */
export function pendingReminder(item: { reminder?: ItemReminder }): Date | null {
  const reminder = item.reminder;
  if (!reminder || reminder.notifiedAt) return null;
  const at = new Date(reminder.at);
  return Number.isNaN(at.getTime()) ? null : at;
}
