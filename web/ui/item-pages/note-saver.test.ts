import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { createNoteSaver } from "./note-saver";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

test("the text is saved once, 600 ms after the last change", () => {
  const saved: string[] = [];
  const saver = createNoteSaver((text) => saved.push(text));
  saver.change("a");
  vi.advanceTimersByTime(400);
  saver.change("ab");
  vi.advanceTimersByTime(599);
  expect(saved).toEqual([]);
  vi.advanceTimersByTime(1);
  expect(saved).toEqual(["ab"]);
  vi.advanceTimersByTime(5000);
  expect(saved).toEqual(["ab"]);
});

test("leaving within 600 ms saves the latest text at once, and only once", () => {
  const saved: string[] = [];
  const saver = createNoteSaver((text) => saved.push(text));
  saver.change("typed");
  saver.change("typed fast");
  vi.advanceTimersByTime(100);
  saver.flush();
  expect(saved).toEqual(["typed fast"]);
  expect(saver.pending).toBe(false);
  vi.advanceTimersByTime(1000);
  saver.flush();
  expect(saved).toEqual(["typed fast"]);
});
