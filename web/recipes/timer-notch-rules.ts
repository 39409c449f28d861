// What the timer notch shows: its entries, their signature and the headline.
import type { RecipeTimer } from "./cooking-sessions";

export interface NotchEntry {
  recipeKey: string;
  timerKey: string;
  name: string;
  recipeTitle?: string;
}

export type NotchAction = { type: "ready" } | { type: "stop"; timers: NotchEntry[] } | { type: "open"; recipeKey: string };

export const NOTCH_SNAPSHOT_EVENT = "timer-notch://snapshot";
export const NOTCH_ACTION_EVENT = "timer-notch://action";
export const NOTCH_LABEL = "timer-notch";

/** Ringing timers, less those of the open item page and cook mode while the main window has focus. */
export function notchEntries(ringing: readonly RecipeTimer[], focused: boolean, openItemId: string | null, cookingKey: string | null): NotchEntry[] {
  return ringing
    .filter((timer) => !focused || (timer.recipeKey !== openItemId && timer.recipeKey !== cookingKey))
    .map((timer) => {
      const entry: NotchEntry = { recipeKey: timer.recipeKey, timerKey: timer.key, name: timer.name };
      if (timer.recipeTitle !== undefined) entry.recipeTitle = timer.recipeTitle;
      return entry;
    });
}

export function notchSignature(entries: readonly NotchEntry[]): string {
  return entries.map((entry) => `${entry.recipeKey}:${entry.timerKey}`).join(" ");
}

export function notchHeadline(entries: readonly NotchEntry[]): string {
  if (entries.length === 0) return "";
  if (entries.length === 1) return `${entries[0].name} is ready`;
  if (entries.length === 2) return `${entries[0].name} and ${entries[1].name} are ready`;
  return `${entries.length} timers are ready`;
}

/** A snapshot's entries as sent over the event, dropping anything malformed. */
export function entriesOfSnapshot(payload: unknown): NotchEntry[] {
  const timers = payload && typeof payload === "object" ? (payload as { timers?: unknown }).timers : undefined;
  if (!Array.isArray(timers)) return [];
  return timers.filter(
    (entry): entry is NotchEntry =>
      !!entry && typeof entry === "object" && typeof entry.recipeKey === "string" && typeof entry.timerKey === "string" && typeof entry.name === "string",
  );
}
