import { describe, expect, test } from "vitest";
process.env.TZ = "Europe/Berlin";
import { pendingReminder, readReminderTime, reminderPresets, reminderTimeLabel } from "./reminder-presets";

const local = (text: string) => new Date(text); // no zone suffix: local time
const presets = (now: string) => reminderPresets(local(now)).map((p) => [p.label, p.at.toString()]);
const at = (text: string) => local(text).toString();

describe("reminder presets", () => {
  test.each([
    // Wednesday 17:59: all four.
    ["2026-12-16T17:59:00", [["Later today", "2026-12-16T18:00"], ["Tomorrow", "2026-12-17T09:00"], ["This weekend", "2026-12-19T09:00"], ["Next week", "2026-12-21T09:00"]]],
    // At 18:00 later today has gone.
    ["2026-12-16T18:00:00", [["Tomorrow", "2026-12-17T09:00"], ["This weekend", "2026-12-19T09:00"], ["Next week", "2026-12-21T09:00"]]],
    // Saturday: the following Saturday, and the Monday two days later.
    ["2026-12-19T08:00:00", [["Later today", "2026-12-19T18:00"], ["Tomorrow", "2026-12-20T09:00"], ["Next weekend", "2026-12-26T09:00"], ["Next week", "2026-12-21T09:00"]]],
    // Sunday: the coming Saturday six days on, and the Monday eight days on.
    ["2026-12-20T20:00:00", [["Tomorrow", "2026-12-21T09:00"], ["Next weekend", "2026-12-26T09:00"], ["Next week", "2026-12-28T09:00"]]],
    // Monday morning and Friday.
    ["2026-12-21T07:00:00", [["Later today", "2026-12-21T18:00"], ["Tomorrow", "2026-12-22T09:00"], ["This weekend", "2026-12-26T09:00"], ["Next week", "2026-12-28T09:00"]]],
    ["2026-12-25T12:00:00", [["Later today", "2026-12-25T18:00"], ["Tomorrow", "2026-12-26T09:00"], ["This weekend", "2026-12-26T09:00"], ["Next week", "2026-12-28T09:00"]]],
    // The spring clock change (Sunday 29 March 2026 in Berlin) keeps the wall-clock hours.
    ["2026-03-28T10:00:00", [["Later today", "2026-03-28T18:00"], ["Tomorrow", "2026-03-29T09:00"], ["Next weekend", "2026-04-04T09:00"], ["Next week", "2026-03-30T09:00"]]],
  ] as const)("from %s", (now, expected) => {
    expect(presets(now)).toEqual(expected.map(([label, time]) => [label, at(time)]));
  });

  test("preset times are on the hour across a clock change", () => {
    for (const preset of reminderPresets(local("2026-03-28T10:00:00"))) {
      expect([preset.at.getMinutes(), preset.at.getSeconds(), preset.at.getMilliseconds()]).toEqual([0, 0, 0]);
    }
  });
});

describe("typed reminder times", () => {
  const now = local("2026-12-16T17:59:00"); // a Wednesday

  test.each([
    ["tomorrow", { kind: "time", at: at("2026-12-17T09:00") }],
    ["tomorrow 7pm", { kind: "time", at: at("2026-12-17T19:00") }],
    ["fri 3pm", { kind: "time", at: at("2026-12-18T15:00") }],
    ["in 2 hours", { kind: "time", at: at("2026-12-16T19:59") }],
    ["March 3 2020", { kind: "past", at: at("2020-03-03T09:00") }],
    ["flibbertigibbet", { kind: "unreadable" }],
  ])("%s", (text, expected) => {
    const reading = readReminderTime(text, now);
    expect(reading.kind === "unreadable" ? reading : { kind: reading.kind, at: reading.at.toString() }).toEqual(expected);
  });
});

test("a reminder is pending until it has been shown", () => {
  expect(pendingReminder({})).toBeNull();
  expect(pendingReminder({ reminder: { at: "2026-12-17T08:00:00.000Z" } })?.toISOString()).toBe("2026-12-17T08:00:00.000Z");
  expect(pendingReminder({ reminder: { at: "2026-12-17T08:00:00.000Z", notifiedAt: "2026-12-17T08:00:01.000Z" } })).toBeNull();
});

describe("typed times around a clock change and relative times", () => {
  // Saturday 28 March 2026, the day before Berlin's clocks go forward.
  const now = local("2026-03-28T10:00:00");

  test.each([
    ["tomorrow", "2026-03-29T09:00"],
    ["tomorrow 7pm", "2026-03-29T19:00"],
    ["sunday 3am", "2026-03-29T03:00"],
    ["monday", "2026-03-30T09:00"],
  ])("%s", (text, expected) => {
    const reading = readReminderTime(text, now);
    expect(reading.kind).toBe("time");
    if (reading.kind !== "unreadable") expect(reading.at.toString()).toBe(at(expected));
  });

  test("in 30 minutes keeps its minutes, without seconds", () => {
    const reading = readReminderTime("in 30 minutes", local("2026-12-16T17:59:42"));
    expect(reading.kind === "time" && reading.at.toString()).toBe(at("2026-12-16T18:29"));
  });
});

test.each([
  ["2026-12-16T18:00", "6:00 PM"],
  ["2026-12-18T15:00", "Fri 3:00 PM"],
  ["2026-12-30T09:00", "Wed, Dec 30, 9:00 AM"],
  ["2027-01-04T09:00", "Mon, Jan 4, 2027, 9:00 AM"],
])("a reminder at %s reads %s", (time, label) => {
  expect(reminderTimeLabel(local(time), local("2026-12-16T17:59:00"))).toBe(label);
});
