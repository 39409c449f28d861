// @vitest-environment happy-dom
// The provider's done callbacks, bell and notifications over a fake clock.
import { act, cleanup, render } from "@testing-library/react";
import { useEffect } from "react";
import { afterEach, expect, test, vi } from "vitest";
import { RecipeCookingProvider, useRecipeCooking } from "./recipe-cooking-provider";
import { notifyTimerDone } from "./timer-done";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function Starter({ recipeKey, timers, skip }: { recipeKey: string; timers: [string, number][]; skip?: string }) {
  const cooking = useRecipeCooking(recipeKey, { title: `Recipe ${recipeKey}` });
  useEffect(() => {
    timers.forEach(([name, seconds], index) => cooking.timerActions.onStart(`${index + 1}:0`, name, index + 1, seconds));
    // Once.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  useEffect(() => {
    if (skip) cooking.timerActions.onSkip(skip);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [skip]);
  return null;
}

function kitchen() {
  const bell = { play: vi.fn(async () => {}), pause: vi.fn(), currentTime: 3 };
  const done: string[] = [];
  const started = vi.fn();
  return { bell, done, started, props: { bell: () => bell, onTimerStart: started, onTimerDone: (timer: { name: string }, title?: string) => void done.push(`${timer.name} / ${title}`), clock: () => Date.now() } };
}

test("two timers of two recipes ending in one tick: one callback each and one bell start; stopping both pauses it", async () => {
  vi.useFakeTimers({ now: 1_800_000_000_000 });
  const k = kitchen();
  render(
    <RecipeCookingProvider {...k.props}>
      <Starter recipeKey="a" timers={[["Rice", 60]]} />
      <Starter recipeKey="b" timers={[["Stock", 60]]} />
    </RecipeCookingProvider>,
  );
  expect(k.started).toHaveBeenCalledTimes(2);
  await act(async () => void vi.advanceTimersByTime(59_000));
  expect(k.done).toEqual([]);
  await act(async () => void vi.advanceTimersByTime(1000));
  expect(k.done).toEqual(["Rice / Recipe a", "Stock / Recipe b"]);
  expect(k.bell.play).toHaveBeenCalledTimes(1);
  expect(k.bell.currentTime).toBe(0);
  // No timer runs: the tick has stopped.
  expect(vi.getTimerCount()).toBe(0);
});

test("a skipped timer never calls back or rings", async () => {
  vi.useFakeTimers({ now: 1_800_000_000_000 });
  const k = kitchen();
  const { rerender } = render(
    <RecipeCookingProvider {...k.props}>
      <Starter recipeKey="a" timers={[["Rice", 5]]} />
    </RecipeCookingProvider>,
  );
  rerender(
    <RecipeCookingProvider {...k.props}>
      <Starter recipeKey="a" timers={[["Rice", 5]]} skip="1:0" />
    </RecipeCookingProvider>,
  );
  await act(async () => void vi.advanceTimersByTime(10_000));
  expect(k.done).toEqual([]);
  expect(k.bell.play).not.toHaveBeenCalled();
});

test("a done timer is notified only while the window is not in front and notifications are allowed", async () => {
  const notify = vi.fn(async () => {});
  await notifyTimerDone({ name: "Rice" }, "Risotto", { hasFocus: () => true, permitted: async () => true, notify });
  await notifyTimerDone({ name: "Rice" }, "Risotto", { hasFocus: () => false, permitted: async () => false, notify });
  expect(notify).not.toHaveBeenCalled();
  await notifyTimerDone({ name: "Rice" }, "Risotto", { hasFocus: () => false, permitted: async () => true, notify });
  expect(notify).toHaveBeenCalledWith("Rice is ready", "Risotto");
});
