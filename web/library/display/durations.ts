// Durations in the forms the screen shows them: labels, clocks, large-digit pieces and words.
import { NBSP } from "./no-break-space";

export interface DurationPiece {
  value: string;
  unit?: string;
}

function wholeHoursAndMinutes(minutes: number): { hours: number; rest: number } {
  const hours = Math.floor(minutes / 60);
  return { hours, rest: Math.floor(minutes - hours * 60) };
}

export function minutesLabel(minutes: number): string {
  const { hours, rest } = wholeHoursAndMinutes(minutes);
  if (hours > 0 && rest > 0) return `${hours}${NBSP}h ${rest}${NBSP}min`;
  if (hours > 0) return `${hours}${NBSP}h`;
  return `${rest}${NBSP}min`;
}

function clockSeconds(seconds: number): number {
  return Math.max(0, Math.ceil(seconds));
}

function shortClock(wholeSeconds: number): string {
  return `${Math.floor(wholeSeconds / 60)}:${String(wholeSeconds % 60).padStart(2, "0")}`;
}

export function timerClock(seconds: number): string {
  const whole = clockSeconds(seconds);
  if (whole >= 3600) return minutesLabel(Math.floor(whole / 60));
  return shortClock(whole);
}

export function minutesParts(minutes: number): DurationPiece[] {
  const { hours, rest } = wholeHoursAndMinutes(minutes);
  if (hours > 0 && rest > 0) return [{ value: String(hours), unit: "h" }, { value: String(rest) }];
  if (hours > 0) return [{ value: String(hours), unit: "h" }];
  return [{ value: String(rest), unit: "min" }];
}

export function timerClockParts(seconds: number): DurationPiece[] {
  const whole = clockSeconds(seconds);
  if (whole >= 3600) return minutesParts(Math.floor(whole / 60));
  return [{ value: shortClock(whole) }];
}

export function secondsLabel(seconds: number): string {
  if (seconds < 60) return `${seconds}${NBSP}s`;
  return minutesLabel(Math.round(seconds / 60));
}

const QUARTERS = ["", "¼", "½", "¾"];

export function durationWords(seconds: number): string {
  if (seconds < 60) return seconds === 1 ? "1 second" : `${seconds} seconds`;
  if (seconds < 3600) {
    const minutes = Math.round(seconds / 60);
    return minutes === 1 ? "1 minute" : `${minutes} minutes`;
  }
  const quarters = Math.round((seconds / 3600) * 4);
  if (quarters === 4) return "1 hour";
  return `${Math.floor(quarters / 4)}${QUARTERS[quarters % 4]} hours`;
}

/** A size that fits the text: the size up to the ideal length, then shrinking with the length. */
export function fittedFontSize(text: string, size: number, minimum = 0.62 * size, idealLength = 12): number {
  const length = text.trim().length;
  if (length <= idealLength) return size;
  return Math.max(minimum, Math.round(((size * idealLength) / length) * 10) / 10);
}
