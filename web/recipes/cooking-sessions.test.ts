import { describe, expect, test } from "vitest";
import { trayTitle } from "../ui/actions/item-action-rules";
import {
  allTimers,
  bellChange,
  displayOrder,
  emptySession,
  endCooking,
  newlyRinging,
  ringingCount,
  sessionOf,
  skipTimer,
  startCooking,
  startTimer,
  tickSessions,
  togglePause,
  updateSession,
  type CookingSessions,
  type CookingTimer,
} from "./cooking-sessions";
import { trayTimers } from "./recipe-cooking-provider";

const T0 = 1_800_000_000_000;
const start = (sessions: CookingSessions, recipe: string, key: string, seconds: number, now = T0, name = `Timer ${key}`) =>
  updateSession(sessions, recipe, (s) => startTimer(s, { key, name, step: Number(key.split(":")[0]), totalSeconds: seconds }, `Recipe ${recipe}`, now));
const timer = (sessions: CookingSessions, recipe: string, key: string) => sessionOf(sessions, recipe).timers.find((t) => t.key === key)!;

describe("counting down", () => {
  test("a 90-second timer paused after 30.4 s shows 60 s left and, resumed, ends 60 s later", () => {
    let sessions = start(new Map(), "r", "1:0", 90);
    sessions = updateSession(sessions, "r", (s) => togglePause(s, "1:0", T0 + 30_400));
    expect(timer(sessions, "r", "1:0")).toMatchObject({ remainingSeconds: 60 });
    expect(timer(sessions, "r", "1:0")).not.toHaveProperty("endsAt");
    sessions = updateSession(sessions, "r", (s) => togglePause(s, "1:0", T0 + 100_000));
    expect(timer(sessions, "r", "1:0").endsAt).toBe(T0 + 160_000);
    sessions = tickSessions(sessions, T0 + 159_001);
    expect(timer(sessions, "r", "1:0").remainingSeconds).toBe(1);
    const before = sessions;
    sessions = tickSessions(sessions, T0 + 160_000);
    expect(timer(sessions, "r", "1:0").remainingSeconds).toBe(0);
    expect(timer(sessions, "r", "1:0")).not.toHaveProperty("endsAt");
    expect(newlyRinging(before, sessions).map((d) => d.timer.key)).toEqual(["1:0"]);
  });

  test("a clock jump (a suspended page) shows the right time at the next tick", () => {
    let sessions = start(new Map(), "r", "1:0", 600);
    sessions = tickSessions(sessions, T0 + 250_500);
    expect(timer(sessions, "r", "1:0").remainingSeconds).toBe(350);
    sessions = tickSessions(sessions, T0 + 3_600_000);
    expect(timer(sessions, "r", "1:0").remainingSeconds).toBe(0);
    expect(timer(sessions, "r", "1:0")).not.toHaveProperty("endsAt");
  });

  test("a tick that moves nothing keeps the same map", () => {
    const sessions = start(new Map(), "r", "1:0", 600);
    expect(tickSessions(sessions, T0 + 100)).toBe(sessions);
  });

  test("two timers ending in one tick give two done callbacks and one bell start", () => {
    let sessions = start(start(new Map(), "a", "1:0", 60), "b", "2:5", 60);
    const before = sessions;
    sessions = tickSessions(sessions, T0 + 60_000);
    expect(newlyRinging(before, sessions).map((d) => [d.recipeKey, d.timer.key, d.recipeTitle])).toEqual([
      ["a", "1:0", "Recipe a"],
      ["b", "2:5", "Recipe b"],
    ]);
    expect(bellChange(ringingCount(before), ringingCount(sessions))).toBe("ring");
  });

  test("pausing into ringing counts as done; skipping gives no callback and leaves every list", () => {
    let sessions = start(start(new Map(), "r", "1:0", 60), "r", "2:0", 60);
    let before = sessions;
    sessions = updateSession(sessions, "r", (s) => togglePause(s, "1:0", T0 + 60_000));
    expect(newlyRinging(before, sessions).map((d) => d.timer.key)).toEqual(["1:0"]);
    before = sessions;
    sessions = updateSession(sessions, "r", (s) => skipTimer(s, "2:0"));
    expect(newlyRinging(before, sessions)).toEqual([]);
    expect(allTimers(sessions).map((t) => t.key)).toEqual(["1:0"]);
    expect(displayOrder(sessionOf(sessions, "r").timers).map((t) => t.key)).toEqual(["1:0"]);
  });

  test("a ringing timer does not toggle", () => {
    let sessions = start(new Map(), "r", "1:0", 1);
    sessions = tickSessions(sessions, T0 + 1000);
    const session = sessionOf(sessions, "r");
    expect(togglePause(session, "1:0", T0 + 5000)).toBe(session);
  });

  test("starting the same step's timer again while it rings replaces it with a running one at the end", () => {
    let sessions = start(start(new Map(), "r", "1:0", 60), "r", "2:0", 600);
    sessions = tickSessions(sessions, T0 + 60_000);
    expect(timer(sessions, "r", "1:0").remainingSeconds).toBe(0);
    const before = sessions;
    sessions = start(sessions, "r", "1:0", 60, T0 + 61_000);
    expect(sessionOf(sessions, "r").timers.map((t) => [t.key, t.remainingSeconds, t.endsAt])).toEqual([
      ["2:0", 540, T0 + 600_000],
      ["1:0", 60, T0 + 121_000],
    ]);
    expect(bellChange(ringingCount(before), ringingCount(sessions))).toBe("silence");
  });
});

describe("orders and titles", () => {
  const t = (key: string, remainingSeconds: number, state: "running" | "paused" | "ringing" | "skipped"): CookingTimer => ({
    key,
    name: key,
    step: 1,
    totalSeconds: 900,
    remainingSeconds: state === "ringing" || state === "skipped" ? 0 : remainingSeconds,
    endsAt: state === "running" ? T0 + remainingSeconds * 1000 : undefined,
    isSkipped: state === "skipped",
  });

  test("display order: ringing, running, paused, fewest seconds left first, skipped left out", () => {
    const timers = [t("p30", 30, "paused"), t("r500", 500, "running"), t("done", 0, "ringing"), t("s", 0, "skipped"), t("r20", 20, "running"), t("p10", 10, "paused")];
    expect(displayOrder(timers).map((x) => x.key)).toEqual(["done", "r20", "r500", "p10", "p30"]);
  });

  test.each([
    ["a ringing timer wins", [t("Pasta", 100, "running"), t("Rice", 0, "ringing")], "Rice is ready"],
    ["the running timer with the fewest seconds left", [t("Pasta", 300, "running"), t("Rice", 75, "running"), t("Eggs", 10, "paused")], "Rice 1:15"],
    ["an hour on reads H:MM:SS", [t("Stock", 3725, "running")], "Stock 1:02:05"],
    ["paused timers give no title", [t("Eggs", 10, "paused")], null],
  ])("tray title: %s", (_, timers, title) => {
    const sessions: CookingSessions = new Map([["r", { ...emptySession, timers }]]);
    expect(trayTitle(trayTimers(allTimers(sessions)), 0)).toBe(title);
  });
});

test("cook mode: ending after step 7 starts the next cook mode at step 1", () => {
  const underway = startCooking({ ...emptySession, step: 7 });
  expect(underway).toMatchObject({ isUnderway: true, step: 7 });
  expect(startCooking(endCooking(underway))).toMatchObject({ isUnderway: true, step: 1 });
});
