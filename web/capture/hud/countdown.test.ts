import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { Countdown, showsPendingBadge } from "./countdown";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

test("a saved card counts down 5 seconds and asks for its dismissal once", () => {
  const done = vi.fn();
  const countdown = new Countdown(done);
  vi.advanceTimersByTime(4999);
  expect(done).not.toHaveBeenCalled();
  expect(countdown.progress()).toBeCloseTo(0.9998, 3);
  vi.advanceTimersByTime(1);
  expect(done).toHaveBeenCalledTimes(1);
  vi.advanceTimersByTime(10_000);
  expect(done).toHaveBeenCalledTimes(1);
});

test("hovering stops the bar and moving away continues it from the same point", () => {
  const done = vi.fn();
  const countdown = new Countdown(done);
  vi.advanceTimersByTime(2000);
  countdown.hold("pointer");
  vi.advanceTimersByTime(60_000);
  expect(done).not.toHaveBeenCalled();
  expect(countdown.progress()).toBe(0.4);
  countdown.release("pointer");
  vi.advanceTimersByTime(2999);
  expect(done).not.toHaveBeenCalled();
  vi.advanceTimersByTime(1);
  expect(done).toHaveBeenCalledTimes(1);
});

test("two holds: the bar runs again only when both are released", () => {
  const done = vi.fn();
  const countdown = new Countdown(done);
  countdown.hold("pointer");
  countdown.hold("focus");
  countdown.release("pointer");
  vi.advanceTimersByTime(10_000);
  expect(done).not.toHaveBeenCalled();
  countdown.release("focus");
  vi.advanceTimersByTime(5000);
  expect(done).toHaveBeenCalledTimes(1);
});

test("a cancelled countdown never completes", () => {
  const done = vi.fn();
  new Countdown(done).cancel();
  vi.advanceTimersByTime(10_000);
  expect(done).not.toHaveBeenCalled();
});

test.each([
  [0, false],
  [1, false],
  [2, true],
])("%i saves in progress show the badge: %s", (pending, shown) => {
  expect(showsPendingBadge(pending)).toBe(shown);
});
