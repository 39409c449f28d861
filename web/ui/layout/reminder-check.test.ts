import { afterEach, expect, test, vi } from "vitest";
import type { LibraryItem } from "../../library/repositories/item-rows";
import { REMINDER_CHECK_INTERVAL_MS, reminderCheck, startReminderCheck, type ReminderCheckSteps } from "./reminder-check";

const item = (id: string, title: string) => ({ id, title }) as LibraryItem;

function steps(overrides: Partial<ReminderCheckSteps> = {}) {
  const order: string[] = [];
  const now = new Date("2026-06-10T12:00:00.000Z");
  const recorded: ReminderCheckSteps = {
    now: () => now,
    due: vi.fn(async () => {
      order.push("due");
      return [item("a", "Call Ann"), item("b", "Tea")];
    }),
    markShown: vi.fn(async () => void order.push("shown")),
    refresh: vi.fn(async () => void order.push("refresh")),
    notify: vi.fn(async () => void order.push("notify")),
    ...overrides,
  };
  return { steps: recorded, order, now };
}

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

test("due reminders are marked shown at the time found, the queries refreshed, then notified", async () => {
  const { steps: s, order, now } = steps();
  await reminderCheck(s)();
  expect(order).toEqual(["due", "shown", "refresh", "notify"]);
  expect(s.due).toHaveBeenCalledWith(now);
  expect(s.markShown).toHaveBeenCalledWith(["a", "b"], now);
  expect(s.notify).toHaveBeenCalledWith([{ title: "Call Ann" }, { title: "Tea" }]);
});

test("with nothing due nothing is marked, refreshed or notified", async () => {
  const { steps: s, order } = steps({ due: vi.fn(async () => []) });
  await reminderCheck(s)();
  expect(order).toEqual([]);
});

test("two ticks that overlap run one check only", async () => {
  let release!: () => void;
  const held = new Promise<void>((resolve) => (release = resolve));
  const { steps: s } = steps({
    due: vi.fn(async () => {
      await held;
      return [item("a", "A")];
    }),
  });
  const check = reminderCheck(s);
  const first = check();
  await check();
  release();
  await first;
  expect(s.due).toHaveBeenCalledTimes(1);
  await check();
  expect(s.due).toHaveBeenCalledTimes(2);
});

test("a notifier that throws still clears the running flag", async () => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  const { steps: s } = steps({ notify: vi.fn(async () => Promise.reject(new Error("no service"))) });
  const check = reminderCheck(s);
  await check();
  await check();
  expect(s.notify).toHaveBeenCalledTimes(2);
  expect(console.error).toHaveBeenCalledTimes(2);
});

test("checks run at once and then every 30,000 ms until stopped", async () => {
  vi.useFakeTimers();
  const { steps: s } = steps({ due: vi.fn(async () => []) });
  const stop = startReminderCheck(s);
  await vi.advanceTimersByTimeAsync(0);
  expect(s.due).toHaveBeenCalledTimes(1);
  await vi.advanceTimersByTimeAsync(REMINDER_CHECK_INTERVAL_MS - 1);
  expect(s.due).toHaveBeenCalledTimes(1);
  await vi.advanceTimersByTimeAsync(1);
  expect(s.due).toHaveBeenCalledTimes(2);
  stop();
  await vi.advanceTimersByTimeAsync(REMINDER_CHECK_INTERVAL_MS * 3);
  expect(s.due).toHaveBeenCalledTimes(2);
});
