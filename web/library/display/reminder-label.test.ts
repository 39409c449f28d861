import { expect, test } from "vitest";
import { reminderLabel } from "./reminder-label";

const now = new Date("2026-06-10T09:15:00");

test.each([
  ["later today", "2026-06-10T17:05:00", "5:05 PM"],
  ["earlier today", "2026-06-10T00:00:00", "12:00 AM"],
  ["tomorrow", "2026-06-11T08:00:00", "Thu 8:00 AM"],
  ["six days on", "2026-06-16T23:59:00", "Tue 11:59 PM"],
  ["a week from today's start", "2026-06-17T00:00:00", "Wed, Jun 17, 12:00 AM"],
  ["yesterday", "2026-06-09T10:00:00", "Tue, Jun 9, 10:00 AM"],
  ["later this year", "2026-12-24T18:30:00", "Thu, Dec 24, 6:30 PM"],
  ["next year", "2027-01-02T07:00:00", "Sat, Jan 2, 2027, 7:00 AM"],
  ["last year", "2025-06-10T09:00:00", "Tue, Jun 10, 2025, 9:00 AM"],
])("a reminder %s reads %s", (_case, time, label) => {
  expect(reminderLabel(new Date(time), now)).toBe(label);
});
