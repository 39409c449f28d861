// The texts of kitchen timers: countdowns, dial times, spoken times, button durations, the
// card's moment and footer, and the inspector's detail line.
import dayjs from "dayjs";
import { NBSP } from "../library/display/no-break-space";
import { isRinging, isRunning, type CookingTimer } from "./cooking-sessions";

function clock(whole: number): string {
  const hours = Math.floor(whole / 3600);
  const minutes = Math.floor((whole % 3600) / 60);
  const seconds = String(whole % 60).padStart(2, "0");
  return hours > 0 ? `${hours}:${String(minutes).padStart(2, "0")}:${seconds}` : `${minutes}:${seconds}`;
}

/** "M:SS", or "H:MM:SS" from one hour on; whole seconds rounded down, not a number counts as 0. */
export function countdownText(seconds: number): string {
  const whole = Number.isFinite(seconds) ? Math.max(0, Math.floor(seconds)) : 0;
  return clock(whole);
}

export interface DialPiece {
  value: string;
  unit?: string;
}

function roundedUp(seconds: number): number {
  return Number.isFinite(seconds) ? Math.max(0, Math.ceil(seconds)) : 0;
}

/** Hours and minutes as pieces: "1" h "2", "2" h, or "45" min. */
export function minutesPieces(totalMinutes: number): DialPiece[] {
  const hours = Math.floor(totalMinutes / 60);
  const minutes = totalMinutes % 60;
  if (hours === 0) return [{ value: String(minutes), unit: "min" }];
  return minutes === 0 ? [{ value: String(hours), unit: "h" }] : [{ value: String(hours), unit: "h" }, { value: String(minutes) }];
}

/** The dial's time: "M:SS" under an hour, else hours with "h" and then the minutes. */
export function dialTime(seconds: number): DialPiece[] {
  const whole = roundedUp(seconds);
  if (whole < 3600) return [{ value: clock(whole) }];
  return minutesPieces(Math.floor(whole / 60));
}

/** Hours and minutes in words for the screen: 1 h 2 min, 2 h, 45 min. */
export function hoursAndMinutes(totalMinutes: number): string {
  const hours = Math.floor(totalMinutes / 60);
  const minutes = totalMinutes % 60;
  if (hours === 0) return `${minutes}${NBSP}min`;
  return minutes === 0 ? `${hours}${NBSP}h` : `${hours}${NBSP}h ${minutes}${NBSP}min`;
}

export function spokenTimeLeft(seconds: number): string {
  const whole = roundedUp(seconds);
  if (whole < 3600) return clock(whole);
  return hoursAndMinutes(Math.floor(whole / 60));
}

/** A timer button's duration: "45 s" under a minute, else the rounded minutes as hours and minutes. */
export function timerDurationText(seconds: number): string {
  if (seconds < 60) return `${seconds}${NBSP}s`;
  return hoursAndMinutes(Math.round(seconds / 60));
}

export type CardMoment = "ready" | "cooking" | "paused" | "saved";

export function cardMoment(first: CookingTimer | undefined): CardMoment {
  if (!first) return "saved";
  if (isRinging(first)) return "ready";
  return isRunning(first) ? "cooking" : "paused";
}

/** The card footer while timers are shown; `stepCount` is the number of method steps. */
export function timerFooterText(timers: readonly CookingTimer[], moment: CardMoment, stepCount: number): string {
  const first = timers[0];
  if (!first || moment === "saved") return "";
  let text: string;
  if (moment === "ready") text = `${first.name} is ready`;
  else {
    text = timers
      .slice(0, 2)
      .map((timer) => timer.name)
      .join(" · ");
    if (timers.length > 2) text += ` +${timers.length - 2}`;
    if (moment === "paused") text += " paused";
  }
  return `${text} · step ${first.step} of ${stepCount}`;
}

/** "N running · M ready": timers not ringing count as running (paused ones too). */
export function timersDetail(timers: readonly CookingTimer[]): string {
  const shown = timers.filter((timer) => !timer.isSkipped);
  const ready = shown.filter(isRinging).length;
  const running = shown.length - ready;
  return [running > 0 ? `${running} running` : "", ready > 0 ? `${ready} ready` : ""].filter(Boolean).join(" · ");
}

/** The inspector row's line: "ends 06:05 PM" while running, else "paused". */
export function timerEndText(timer: CookingTimer): string {
  return timer.endsAt !== undefined ? `ends ${dayjs(timer.endsAt).format("hh:mm A")}` : "paused";
}

/** What the dial says for screen readers. */
export function dialLabel(moment: CardMoment, first: CookingTimer | undefined, minutes: number | undefined): string {
  if (!first || moment === "saved") return minutes ? `Takes ${hoursAndMinutes(minutes)}` : "";
  if (moment === "ready") return `${first.name} is ready`;
  if (moment === "paused") return `${first.name} paused at ${spokenTimeLeft(first.remainingSeconds)}`;
  return `${first.name}, ${spokenTimeLeft(first.remainingSeconds)} left`;
}

export function fractionLeft(timer: CookingTimer): number {
  if (!(timer.totalSeconds > 0)) return 0;
  return Math.min(1, Math.max(0, timer.remainingSeconds / timer.totalSeconds));
}
