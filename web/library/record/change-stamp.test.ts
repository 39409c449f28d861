import { afterEach, expect, test, vi } from "vitest";
import { compareChangeStamps, isChangeStamp, newChangeStamp } from "./change-stamp";

afterEach(() => {
  vi.useRealTimers();
});

test("stamps strictly increase within one millisecond and after the clock steps back", () => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(new Date("2030-05-01T10:00:00.000Z"));
  const first = newChangeStamp("dev_a");
  const second = newChangeStamp("dev_a");
  vi.setSystemTime(new Date("2030-05-01T09:59:59.000Z"));
  const afterStepBack = newChangeStamp("dev_a");
  vi.setSystemTime(new Date("2030-05-01T10:00:05.250Z"));
  const later = newChangeStamp("dev_a");
  expect([first, second, afterStepBack, later]).toEqual([
    "2030-05-01T10:00:00.000Z#dev_a",
    "2030-05-01T10:00:00.001Z#dev_a",
    "2030-05-01T10:00:00.002Z#dev_a",
    "2030-05-01T10:00:05.250Z#dev_a",
  ]);
});

test.each([
  ["2030-05-01T10:00:00.000Z#dev_b", "2030-05-01T10:00:00.000Z#dev_a", 1],
  ["2030-05-01T10:00:00.000Z#dev_B", "2030-05-01T10:00:00.000Z#dev_a", -1],
  ["2030-05-01T09:00:00.000Z#dev_z", "2030-05-01T10:00:00.000Z#dev_a", -1],
  [undefined, "2030-05-01T10:00:00.000Z#dev_a", -1],
  [null, undefined, 0],
  ["2030-05-01T10:00:00.000Z#dev_a", "2030-05-01T10:00:00.000Z#dev_a", 0],
])("%s compared with %s gives %d", (a, b, order) => {
  expect(compareChangeStamps(a, b)).toBe(order);
});

test.each([
  ["2030-05-01T10:00:00.000Z#dev_a", true],
  ["2028-02-29T23:59:59.999Z#dev_4fGh", true],
  ["zzz", false],
  ["", false],
  [42, false],
  ["2030-05-01T10:00:00.000Z", false],
  ["2030-05-01T10:00:00.000Z#", false],
  ["2030-05-01T10:00:00Z#dev_a", false],
  ["2030-13-01T10:00:00.000Z#dev_a", false],
  ["2030-02-29T10:00:00.000Z#dev_a", false],
  ["2030-05-01T24:00:00.000Z#dev_a", false],
  ["2030-05-01T10:00:00.000Z#dev a", false],
  ["2030-05-01T10:00:00.000Z#dev_a\n", false],
  [" 2030-05-01T10:00:00.000Z#dev_a", false],
])("%j is a change stamp: %s", (value, expected) => {
  expect(isChangeStamp(value)).toBe(expected);
});
