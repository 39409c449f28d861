import { expect, test } from "vitest";
process.env.TZ = "Europe/Berlin";
import type { CookingTimer } from "./cooking-sessions";
import { cardMoment, countdownText, dialLabel, dialTime, spokenTimeLeft, timerDurationText, timerEndText, timerFooterText, timersDetail } from "./timer-texts";
import { memoPaperGrain, paperGrain } from "./paper-grain";

const NB = "\u00a0";
const timer = (name: string, state: "running" | "paused" | "ringing" | "skipped", remainingSeconds = 120, step = 2): CookingTimer => ({
  key: `${step}:${name.length}`,
  name,
  step,
  totalSeconds: 600,
  remainingSeconds: state === "ringing" || state === "skipped" ? 0 : remainingSeconds,
  endsAt: state === "running" ? Date.UTC(2026, 11, 16, 17, 5) : undefined,
  isSkipped: state === "skipped",
});

test.each([
  [3725, "1:02:05"],
  [3725.9, "1:02:05"],
  [59.9, "0:59"],
  [600, "10:00"],
  [-4, "0:00"],
  [Number.NaN, "0:00"],
  [Number.POSITIVE_INFINITY, "0:00"],
])("countdown of %s s reads %s", (seconds, text) => {
  expect(countdownText(seconds)).toBe(text);
});

test.each([
  [3725, [{ value: "1", unit: "h" }, { value: "2" }]],
  [7200, [{ value: "2", unit: "h" }]],
  [3599.2, [{ value: "1", unit: "h" }]],
  [3599, [{ value: "59:59" }]],
  [125, [{ value: "2:05" }]],
])("the dial shows %s s as %j", (seconds, pieces) => {
  expect(dialTime(seconds)).toEqual(pieces);
});

test.each([
  [3725, `1${NB}h 2${NB}min`],
  [7200, `2${NB}h`],
  [45.2, "0:46"],
])("spoken time left of %s s", (seconds, text) => {
  expect(spokenTimeLeft(seconds)).toBe(text);
});

test.each([
  [45, `45${NB}s`],
  [1200, `20${NB}min`],
  [7500, `2${NB}h 5${NB}min`],
  [7200, `2${NB}h`],
  [2670, `45${NB}min`],
])("a %s s timer button reads %s", (seconds, text) => {
  expect(timerDurationText(seconds)).toBe(text);
});

test("the inspector detail counts paused timers as running and leaves skipped ones out", () => {
  expect(timersDetail([timer("Rice", "ringing"), timer("Stock", "paused"), timer("Eggs", "paused"), timer("Sauce", "skipped")])).toBe("2 running · 1 ready");
  expect(timersDetail([timer("Rice", "ringing")])).toBe("1 ready");
  expect(timersDetail([timer("Stock", "running")])).toBe("1 running");
});

test("the inspector row reads its end time on a 12-hour clock with a leading zero", () => {
  expect(timerEndText(timer("Stock", "running"))).toBe("ends 06:05 PM");
  expect(timerEndText(timer("Stock", "paused"))).toBe("paused");
});

test.each([
  ["four ticking timers name two, then +2", [timer("Rice", "running", 10), timer("Stock", "running", 20), timer("Eggs", "running", 30), timer("Beans", "running", 40)], "Rice · Stock +2 · step 2 of 5"],
  ["a ringing first timer", [timer("Rice", "ringing"), timer("Stock", "running")], "Rice is ready · step 2 of 5"],
  ["a paused first timer", [timer("Rice", "paused", 30, 3)], "Rice paused · step 3 of 5"],
  ["no timer", [], ""],
])("footer: %s", (_, timers, text) => {
  expect(timerFooterText(timers, cardMoment(timers[0]), 5)).toBe(text);
});

test("the dial's spoken label", () => {
  expect(dialLabel("saved", undefined, 62)).toBe(`Takes 1${NB}h 2${NB}min`);
  expect(dialLabel("ready", timer("Rice", "ringing"), 20)).toBe("Rice is ready");
  expect(dialLabel("paused", timer("Rice", "paused", 3725), 20)).toBe(`Rice paused at 1${NB}h 2${NB}min`);
  expect(dialLabel("cooking", timer("Rice", "running", 75), 20)).toBe("Rice, 1:15 left");
});

test("paper grain: golden output, the same for the same title and count, at most 459 strokes", () => {
  const grain = paperGrain("Charred leek risotto", 9);
  expect(grain).toEqual(paperGrain("Charred leek risotto", 9));
  expect(memoPaperGrain("Charred leek risotto", 9)).toBe(memoPaperGrain("Charred leek risotto", 9));
  expect(grain.strokeWidth).toBe(0.81);
  expect(grain.paths[0].d.slice(0, 40)).toMatchInlineSnapshot(`"M53.16 5.16L54.88 4.08M78.02 85.27L77.48"`);
  expect(grain.paths.map((p) => p.opacity)).toMatchInlineSnapshot(`
    [
      0.1,
      0.2,
      0.3,
      0.4,
      0.5,
      0.6,
      0.7,
      0.8,
      0.9,
      1,
    ]
  `);
  expect(grain.strokes).toMatchInlineSnapshot(`237`);
  for (const count of [0, 1, 4, 12, 24, 80]) {
    const { strokes } = paperGrain("Title", count);
    expect(strokes).toBeGreaterThanOrEqual(190);
    expect(strokes).toBeLessThanOrEqual(459);
  }
  expect(paperGrain("Another title", 9)).not.toEqual(grain);
});
