// How a reminder's time reads in its notice: the time alone today, the weekday within the
// coming week, the date within the year, and the year beyond it.
import dayjs from "dayjs";

export function reminderLabel(time: Date, now: Date): string {
  const at = dayjs(time);
  const today = dayjs(now).startOf("day");
  if (at.isSame(today, "day")) return at.format("h:mm A");
  if (at.isAfter(today) && at.isBefore(today.add(1, "week"))) return at.format("ddd h:mm A");
  if (at.isSame(today, "year")) return at.format("ddd, MMM D, h:mm A");
  return at.format("ddd, MMM D, YYYY, h:mm A");
}
