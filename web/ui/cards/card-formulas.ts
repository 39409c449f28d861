// Small formulas of the cards: the audio pill's width, when an event is over and how its times
// read, the reminder chip, compact counts, initials and caption sizes.
import dayjs, { type Dayjs } from "dayjs";
import utc from "dayjs/plugin/utc";
import { fittedFontSize } from "../../library/display/durations";

dayjs.extend(utc);

export const AUDIO_PILL_MIN_WIDTH = 184;

/** The audio pill's share of the card's width. */
export function audioPillShare(seconds: number): number {
  const grown = Math.min(1, Math.log10(Math.max(1, seconds)) / Math.log10(120));
  return 0.64 + 0.36 * grown;
}

export function audioPillWidth(seconds: number, cardWidth: number): number {
  return Math.max(AUDIO_PILL_MIN_WIDTH, audioPillShare(seconds) * cardWidth);
}

/** The most bars the card's pill draws. */
export const AUDIO_PILL_BARS = 28;

/** Peaks fitted to at most `bars` bars, each the loudest of the peaks it stands for. */
export function fittedPeaks(peaks: readonly number[], bars: number = AUDIO_PILL_BARS): number[] {
  if (peaks.length <= bars) return [...peaks];
  return Array.from({ length: bars }, (_, bar) => {
    const start = Math.floor((bar * peaks.length) / bars);
    const end = Math.max(start + 1, Math.floor(((bar + 1) * peaks.length) / bars));
    return Math.max(...peaks.slice(start, end));
  });
}

const FOUR_HOURS_MS = 4 * 60 * 60 * 1000;

export function isEventOver(event: { startsAt: string; endsAt?: string }, now: Date): boolean {
  const end = event.endsAt ? Date.parse(event.endsAt) : Date.parse(event.startsAt) + FOUR_HOURS_MS;
  return !(now.getTime() < end);
}

/** Minutes east of UTC written at the end of an offset date-time; 0 for "Z" or none. */
export function writtenOffsetMinutes(dateTime: string): number {
  const match = /([+-])(\d{2}):?(\d{2})$/.exec(dateTime);
  if (!match) return 0;
  const minutes = Number(match[2]) * 60 + Number(match[3]);
  return match[1] === "-" ? -minutes : minutes;
}

/** The time in the offset it was written with. */
export function inWrittenOffset(dateTime: string): Dayjs {
  return dayjs.utc(dateTime).utcOffset(writtenOffsetMinutes(dateTime));
}

export interface EventPassTimes {
  weekday: string;
  day: string;
  month: string;
  wentOn: string;
  startsAt: string;
}

export function eventPassTimes(startsAt: string): EventPassTimes {
  const start = inWrittenOffset(startsAt);
  return {
    weekday: start.format("ddd"),
    day: start.format("D"),
    month: start.format("MMM"),
    wentOn: start.format("ddd D MMM"),
    startsAt: start.format("hh:mm A"),
  };
}

/** The reminder chip: the time today, weekday and time within the week, the date within the year. */
export function reminderTimeText(at: string | Date, now: Date): string {
  const time = dayjs(at);
  const today = dayjs(now).startOf("day");
  if (time.isSame(today, "day")) return time.format("h:mm A");
  if (time.isAfter(today) && time.isBefore(today.add(7, "day"))) return time.format("ddd h:mm A");
  if (time.isSame(today, "year")) return time.format("ddd, MMM D, h:mm A");
  return time.format("ddd, MMM D, YYYY, h:mm A");
}

const compact = new Intl.NumberFormat("en", { notation: "compact", maximumFractionDigits: 0 });

/** "1.2k" style counts without decimals, lower case: 1,234 → "1k". */
export function compactCount(value: number): string {
  return compact.format(value).toLowerCase();
}

/** Two initials from the first two words of a name. */
export function initials(name: string): string {
  return name
    .trim()
    .split(/\s+/)
    .slice(0, 2)
    .map((word) => Array.from(word)[0] ?? "")
    .join("")
    .toUpperCase();
}

export const LINK_CAPTION = { base: 11, minimum: 10, idealLength: 31 } as const;

/** The caption over a link picture: fitted, and cut with an ellipsis beyond 31 characters. */
export function linkCaption(title: string): { text: string; fontSize: number } {
  const trimmed = title.trim();
  const text = trimmed.length > LINK_CAPTION.idealLength ? `${trimmed.slice(0, LINK_CAPTION.idealLength).trimEnd()}…` : trimmed;
  return { text, fontSize: fittedFontSize(trimmed, LINK_CAPTION.base, LINK_CAPTION.minimum, LINK_CAPTION.idealLength) };
}

/** A post's text as a caption: addresses removed, white space collapsed. */
export function postCaption(text: string): string {
  return text.replace(/https?:\/\/\S+/gi, "").replace(/\s+/g, " ").trim();
}

/** A video's remaining time, "-m:ss". */
export function remainingTime(duration: number, current: number): string {
  const left = Math.max(0, Math.round((Number.isFinite(duration) ? duration : 0) - current));
  return `-${Math.floor(left / 60)}:${String(left % 60).padStart(2, "0")}`;
}
