import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { pressFeedback } from "./press-feedback";

describe("press feedback", () => {
  let states: boolean[];
  let feedback: ReturnType<typeof pressFeedback>;
  beforeEach(() => {
    vi.useFakeTimers();
    states = [];
    feedback = pressFeedback((p) => states.push(p));
  });
  afterEach(() => vi.useRealTimers());

  test("a quick click still shows the pressed state for 140 ms", () => {
    feedback.press();
    vi.advanceTimersByTime(20);
    feedback.release();
    expect(states).toEqual([true]);
    vi.advanceTimersByTime(119);
    expect(states).toEqual([true]);
    vi.advanceTimersByTime(1);
    expect(states).toEqual([true, false]);
  });

  test("a long press clears at once on release", () => {
    feedback.press();
    vi.advanceTimersByTime(500);
    feedback.release();
    expect(states).toEqual([true, false]);
  });

  test("a new press cancels a pending clear", () => {
    feedback.press();
    feedback.release();
    vi.advanceTimersByTime(100);
    feedback.press();
    vi.advanceTimersByTime(100);
    expect(states).toEqual([true, true]);
    feedback.release();
    vi.advanceTimersByTime(40);
    expect(states).toEqual([true, true, false]);
  });

  test("leaving the view cancels the pending clear", () => {
    feedback.press();
    feedback.release();
    feedback.cancel();
    vi.advanceTimersByTime(1000);
    expect(states).toEqual([true]);
  });
});
