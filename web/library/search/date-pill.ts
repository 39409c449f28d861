// Typed date phrases ("yesterday", "last week", "march 3", "3/4/2025") as a saved-date range.
import * as chrono from "chrono-node";
import dayjs, { type Dayjs } from "dayjs";

export type DateScale = "day" | "week" | "month" | "year" | "range";

export interface DateRange {
  scale: DateScale;
  // ISO-8601 UTC; from inclusive, before exclusive.
  savedFrom: string;
  savedBefore: string;
}

function scaleOf(text: string, result: chrono.ParsedResult): DateScale {
  if (result.end) return "range";
  const words = text.toLowerCase().split(" ");
  if (words.includes("week") || words.includes("weeks")) return "week";
  const start = result.start;
  if (start.isCertain("day") || start.isCertain("weekday")) return "day";
  if (start.isCertain("month")) return "month";
  if (start.isCertain("year")) return "year";
  return "day";
}

// Weeks begin on Sunday, whatever the locale.
function startOfUnit(moment: Dayjs, unit: "week" | "month" | "year"): Dayjs {
  if (unit === "week") return moment.subtract(moment.day(), "day").startOf("day");
  return moment.startOf(unit);
}

// The text must already be trimmed with its white-space runs collapsed.
export function parseDateRange(text: string, now: Date): DateRange | null {
  const results = chrono.casual.parse(text, now);
  if (results.length !== 1) return null;
  const [result] = results;
  if (result.index !== 0 || result.text.length !== text.length) return null;

  const scale = scaleOf(text, result);
  let from = dayjs(result.start.date()).startOf("day");
  let before = dayjs((result.end ?? result.start).date())
    .startOf("day")
    .add(1, "day");
  if (scale === "week" || scale === "month" || scale === "year") {
    from = startOfUnit(from, scale);
    before = from.add(1, scale);
  }

  if (from.valueOf() > now.getTime() && !result.start.isCertain("year")) {
    const back = result.start.isCertain("month") ? "year" : "week";
    from = from.subtract(1, back);
    before = before.subtract(1, back);
  }

  if (!from.isValid() || !before.isValid() || !before.isAfter(from)) return null;
  return { scale, savedFrom: from.toDate().toISOString(), savedBefore: before.toDate().toISOString() };
}
