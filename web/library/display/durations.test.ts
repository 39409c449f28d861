import { expect, test } from "vitest";
import { durationWords, fittedFontSize, minutesLabel, minutesParts, secondsLabel, timerClock, timerClockParts } from "./durations";

const N = "\u00a0";

test.each([
  [1, "1 second"],
  [45, "45 seconds"],
  [60, "1 minute"],
  [1200, "20 minutes"],
  [3600, "1 hour"],
  [5400, "1½ hours"],
  [4500, "1¼ hours"],
  [7200, "2 hours"],
  [9900, "2¾ hours"],
])("durationWords(%d) is %s", (seconds, words) => {
  expect(durationWords(seconds)).toBe(words);
});

test.each([
  [8.2, "0:09"],
  [0, "0:00"],
  [-3, "0:00"],
  [599, "9:59"],
  [3599.5, `1${N}h`],
  [5400, `1${N}h 30${N}min`],
])("timerClock(%d) is %s", (seconds, clock) => {
  expect(timerClock(seconds)).toBe(clock);
});

test("minute labels and large-digit pieces", () => {
  expect(minutesLabel(90)).toBe(`1${N}h 30${N}min`);
  expect(minutesLabel(120)).toBe(`2${N}h`);
  expect(minutesLabel(45)).toBe(`45${N}min`);
  expect(minutesParts(90)).toEqual([{ value: "1", unit: "h" }, { value: "30" }]);
  expect(minutesParts(60)).toEqual([{ value: "1", unit: "h" }]);
  expect(minutesParts(5)).toEqual([{ value: "5", unit: "min" }]);
  expect(timerClockParts(65)).toEqual([{ value: "1:05" }]);
  expect(timerClockParts(7200)).toEqual([{ value: "2", unit: "h" }]);
  expect(secondsLabel(42)).toBe(`42${N}s`);
  expect(secondsLabel(150)).toBe(`3${N}min`);
});

test.each([
  ["short", 20, undefined, undefined, 20],
  ["a somewhat longer title here", 20, undefined, undefined, 12.4],
  ["thirteen char", 20, undefined, undefined, 18.5],
  ["  padded    ", 20, undefined, undefined, 20],
  ["x".repeat(80), 20, 20, 40, 20],
  ["x".repeat(50), 19, 15, 36, 15],
  ["x".repeat(40), 19, 15, 36, 17.1],
])("fittedFontSize(%s, %d, %s, %s) is %d", (text, size, minimum, ideal, expected) => {
  expect(fittedFontSize(text, size, minimum, ideal)).toBe(expected);
});
