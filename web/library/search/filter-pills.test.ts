// Pills from typed text, with the time zone and the clock pinned: New York, Wednesday
// 11 March 2026 at 10:00, three days after the clocks went forward.
process.env.TZ = "America/New_York";

import { afterAll, beforeAll, describe, expect, test, vi } from "vitest";
import {
  addFilterPill,
  customColourPill,
  datePillRangeLabel,
  isSameFilterPill,
  kindPill,
  parseFilterPill,
  presetColourPill,
  tagPill,
  type DatePill,
  type FilterPill,
} from "./filter-pills";
import { libraryQueryFor, placeForView, searchPlace } from "./library-query";

const NOW = new Date("2026-03-11T10:00:00-04:00");

beforeAll(() => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(NOW);
});

afterAll(() => {
  vi.useRealTimers();
});

test("the pinned time zone is in force", () => {
  expect(new Date(2026, 0, 15).getTimezoneOffset()).toBe(300);
  expect(new Date(2026, 6, 15).getTimezoneOffset()).toBe(240);
});

describe("date pills", () => {
  // text, scale, savedFrom, savedBefore (local midnights written in UTC: -05:00 before 8 March, -04:00 after)
  test.each([
    ["Today", "day", "2026-03-11T04:00:00.000Z", "2026-03-12T04:00:00.000Z"],
    ["yesterday", "day", "2026-03-10T04:00:00.000Z", "2026-03-11T04:00:00.000Z"],
    ["This week", "week", "2026-03-08T05:00:00.000Z", "2026-03-15T04:00:00.000Z"],
    ["Last week", "week", "2026-03-01T05:00:00.000Z", "2026-03-08T05:00:00.000Z"],
    ["2 weeks ago", "week", "2026-02-22T05:00:00.000Z", "2026-03-01T05:00:00.000Z"],
    ["This month", "month", "2026-03-01T05:00:00.000Z", "2026-04-01T04:00:00.000Z"],
    ["Last month", "month", "2026-02-01T05:00:00.000Z", "2026-03-01T05:00:00.000Z"],
    ["last year", "year", "2025-01-01T05:00:00.000Z", "2026-01-01T05:00:00.000Z"],
    ["march 2025", "month", "2025-03-01T05:00:00.000Z", "2025-04-01T04:00:00.000Z"],
    // Month first.
    ["3/4", "day", "2026-03-04T05:00:00.000Z", "2026-03-05T05:00:00.000Z"],
    ["3/4/2025", "day", "2025-03-04T05:00:00.000Z", "2025-03-05T05:00:00.000Z"],
    // A later day of this year without a year means last year's.
    ["March 20", "day", "2025-03-20T04:00:00.000Z", "2025-03-21T04:00:00.000Z"],
    ["dec 25", "day", "2025-12-25T05:00:00.000Z", "2025-12-26T05:00:00.000Z"],
    // A bare weekday is the most recent such day, today included.
    ["wednesday", "day", "2026-03-11T04:00:00.000Z", "2026-03-12T04:00:00.000Z"],
    ["Monday", "day", "2026-03-09T04:00:00.000Z", "2026-03-10T04:00:00.000Z"],
    ["friday", "day", "2026-03-06T05:00:00.000Z", "2026-03-07T05:00:00.000Z"],
    // The range's last day is included; the clocks change inside it.
    ["mar 3 - mar 10", "range", "2026-03-03T05:00:00.000Z", "2026-03-11T04:00:00.000Z"],
  ])("%s", (text, scale, savedFrom, savedBefore) => {
    const pill = parseFilterPill(text, new Date()) as DatePill;
    expect(pill).toEqual({ narrowBy: "date", id: `date:${savedFrom}:${savedBefore}`, label: text, scale, savedFrom, savedBefore });
  });

  test("the label is the text trimmed with its spaces collapsed", () => {
    expect(parseFilterPill("  Last   week ", NOW)).toMatchObject({ label: "Last week", scale: "week" });
  });

  test.each([
    ["text the parser reads only in part", "in march"],
    ["a number the parser does not read as a date", "2025"],
    ["a plain word", "sourdough"],
  ])("%s makes a tag pill", (_case, text) => {
    expect(parseFilterPill(text, NOW)).toMatchObject({ narrowBy: "tag", label: text });
  });

  test("a month and day without a year typed in January means the last such day", () => {
    const january = new Date("2026-01-10T12:00:00-05:00");
    expect(parseFilterPill("December 3", january)).toMatchObject({
      savedFrom: "2025-12-03T05:00:00.000Z",
      savedBefore: "2025-12-04T05:00:00.000Z",
    });
  });

  test.each([
    [{ savedFrom: "2026-03-11T04:00:00.000Z", savedBefore: "2026-03-12T04:00:00.000Z" }, "Mar 11, 2026"],
    [{ savedFrom: "2026-03-08T05:00:00.000Z", savedBefore: "2026-03-15T04:00:00.000Z" }, "Mar 8, 2026 – Mar 14, 2026"],
    [{ savedFrom: "2025-01-01T05:00:00.000Z", savedBefore: "2026-01-01T05:00:00.000Z" }, "Jan 1, 2025 – Dec 31, 2025"],
  ])("range label of %o is %s", (pill, label) => {
    expect(datePillRangeLabel(pill)).toBe(label);
  });
});

describe("typed text", () => {
  test.each<[string, FilterPill | null]>([
    ["#  Design   Ideas ", { narrowBy: "tag", id: "tag:design ideas", label: "Design Ideas", tagName: "design ideas" }],
    ["#", null],
    ["#   ", null],
    ["   ", null],
    ["PHOTOS", { narrowBy: "kind", id: "kind:image", label: "Images", itemKind: "image" }],
    ["voice   notes", { narrowBy: "kind", id: "kind:audio", label: "Audio", itemKind: "audio" }],
    ["Sci-Fi", { narrowBy: "tag", id: "tag:sci-fi", label: "Sci-Fi", tagName: "sci-fi" }],
  ])("%j", (text, pill) => {
    expect(parseFilterPill(text, NOW)).toEqual(pill);
  });
});

describe("pill lists", () => {
  test("a pill already present leaves a copy of the list; a new date pill replaces the old one", () => {
    const lastWeek = parseFilterPill("Last week", NOW)!;
    const today = parseFilterPill("Today", NOW)!;
    const pills = addFilterPill(addFilterPill([], kindPill("video")), lastWeek);
    const again = addFilterPill(pills, kindPill("video"));
    expect(again).toEqual(pills);
    expect(again).not.toBe(pills);
    expect(addFilterPill(pills, today).map((pill) => pill.id)).toEqual(["kind:video", today.id]);
    expect(addFilterPill(pills, tagPill("cooking")).map((pill) => pill.narrowBy)).toEqual(["kind", "date", "tag"]);
  });

  test("date pills are the same by label ignoring case; others by id", () => {
    const typed = parseFilterPill("last WEEK", NOW)!;
    const menu = parseFilterPill("Last week", NOW)!;
    expect(isSameFilterPill(typed, menu)).toBe(true);
    expect(isSameFilterPill(menu, parseFilterPill("7 days ago", NOW)!)).toBe(false);
    expect(isSameFilterPill(tagPill("Cooking"), tagPill("cooking"))).toBe(true);
    expect(isSameFilterPill(tagPill("cooking"), kindPill("recipe"))).toBe(false);
  });
});

describe("colour pills", () => {
  test("a preset pill carries its colour; an unknown preset is refused", () => {
    expect(presetColourPill("teal")).toEqual({
      narrowBy: "colour",
      id: "colour:preset:teal",
      label: "Teal",
      colour: { kind: "preset", id: "teal", hex: "#4f9c9a" },
    });
    expect(() => presetColourPill("mauve")).toThrow("Unknown library colour preset: mauve");
  });

  test.each([
    [" #A1B2C3 ", "  Sky  ", { id: "colour:custom:#a1b2c3", label: "Sky", colour: { kind: "custom", hex: "#a1b2c3" } }],
    ["#a1b2c3", "   ", { id: "colour:custom:#a1b2c3", label: "#a1b2c3" }],
    ["#abc", "Short", null],
    ["a1b2c3", "No hash", null],
  ])("custom colour %j labelled %j", (hex, label, expected) => {
    const pill = customColourPill(hex, label);
    if (expected === null) expect(pill).toBeNull();
    else expect(pill).toMatchObject(expected);
  });
});

describe("places", () => {
  test.each([
    ["all", { status: "active", withoutXBookmarks: true }],
    ["inbox", { status: "active", unsorted: true, withoutXBookmarks: true }],
    ["favorites", { status: "active", favorites: true }],
    ["x-bookmarks", { status: "active", xBookmarks: true }],
    ["duplicates", { status: "active", duplicates: true }],
    ["archive", { status: "archived" }],
    ["trash", { status: "trash" }],
    ["collection:col_1", { status: "active", collectionId: "col_1" }],
    ["settings", { status: "active" }],
  ])("%s", (view, place) => {
    expect(placeForView(view)).toEqual(place);
  });

  test("searching widens all to X bookmarks but keeps the inbox without them", () => {
    expect(searchPlace(placeForView("all"), "tea", [])).toEqual({ status: "active" });
    expect(searchPlace(placeForView("all"), "  ", [kindPill("note")])).toEqual({ status: "active" });
    expect(searchPlace(placeForView("all"), "  ", [])).toEqual(placeForView("all"));
    expect(searchPlace(placeForView("inbox"), "tea", [])).toEqual(placeForView("inbox"));
    expect(libraryQueryFor(placeForView("all"), "tea", [])).toEqual({ words: "tea", place: { status: "active" }, pills: [] });
  });
});
