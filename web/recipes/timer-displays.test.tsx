// @vitest-environment happy-dom
// The notch page and bridge, the chips, the inspector's timers and the recipe card.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { MotionConfig, MotionGlobalConfig } from "motion/react";
import { useEffect, type ReactNode } from "react";
import { MemoryRouter, useLocation } from "react-router";
import { afterEach, expect, test, vi } from "vitest";
import type { CookingTimer } from "./cooking-sessions";
import { setIngredientPictureIndex } from "./ingredient-picture-index";
import { paperGrain } from "./paper-grain";
import { RecipeCardView } from "./recipe-card";
import { RecipeCookingProvider, useRecipeCooking } from "./recipe-cooking-provider";
import { RecipeTimersSection } from "./recipe-timers-section";
import { TimerChips } from "./timer-chips";
import type { TimerNotchChannelType } from "./timer-notch-channel";
import { TimerNotchApp } from "./timer-notch-app";
import { TimerNotchBridge } from "./timer-notch-bridge";
import { notchHeadline, type NotchAction, type NotchEntry } from "./timer-notch-rules";

MotionGlobalConfig.skipAnimations = true;
setIngredientPictureIndex(new Map());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function fakeChannel() {
  const calls: string[] = [];
  let snapshot: ((timers: NotchEntry[]) => void) | null = null;
  let action: ((action: NotchAction) => void) | null = null;
  const channel: TimerNotchChannelType = {
    show: async () => {
      calls.push("show");
      return null;
    },
    hide: async () => {
      calls.push("hide");
      return null;
    },
    showMainWindow: async () => {
      calls.push("main");
      return null;
    },
    sendSnapshot: async (timers) => void calls.push(`snapshot ${timers.map((t) => t.name).join(",")}`),
    sendAction: async (sent) => void calls.push(`action ${JSON.stringify(sent)}`),
    onSnapshot: async (handler) => {
      calls.push("listen snapshot");
      snapshot = handler;
      return () => (snapshot = null);
    },
    onAction: async (handler) => {
      calls.push("listen action");
      action = handler;
      return () => (action = null);
    },
  };
  return { channel, calls, snapshot: (timers: NotchEntry[]) => act(() => snapshot?.(timers)), action: (sent: NotchAction) => act(() => action?.(sent)) };
}

const entry = (name: string, recipeKey = "r1", recipeTitle?: string): NotchEntry => ({ recipeKey, timerKey: `1:${name.length}`, name, ...(recipeTitle ? { recipeTitle } : {}) });

test.each([
  [[entry("Rice")], "Rice is ready"],
  [[entry("Rice"), entry("Stock")], "Rice and Stock are ready"],
  [[entry("Rice"), entry("Stock"), entry("Eggs")], "3 timers are ready"],
])("notch headline %#", (entries, headline) => {
  expect(notchHeadline(entries)).toBe(headline);
});

test("the notch page listens before it says ready, shows the entries, and Stop and the text send their actions", async () => {
  const fake = fakeChannel();
  render(<TimerNotchApp channel={fake.channel} />);
  await act(async () => {});
  expect(fake.calls).toEqual(["listen snapshot", 'action {"type":"ready"}']);
  fake.snapshot([entry("Rice", "r1", "Risotto"), entry("Stock", "r2")]);
  expect(document.querySelector("[data-notch-headline]")!.textContent).toBe("Rice and Stock are ready");
  expect(screen.getByText("Risotto")).toBeTruthy();
  fireEvent.click(screen.getByRole("button", { name: "Stop" }));
  fireEvent.click(document.querySelector("[data-notch-open]")!);
  expect(fake.calls.slice(2)).toEqual([
    `action ${JSON.stringify({ type: "stop", timers: [entry("Rice", "r1", "Risotto"), entry("Stock", "r2")] })}`,
    'action {"type":"open","recipeKey":"r1"}',
  ]);
});

test("with reduced motion an emptied notch hides at once", async () => {
  const fake = fakeChannel();
  render(
    <MotionConfig reducedMotion="always">
      <TimerNotchApp channel={fake.channel} />
    </MotionConfig>,
  );
  await act(async () => {});
  fake.snapshot([entry("Rice")]);
  fake.calls.length = 0;
  fake.snapshot([]);
  await act(async () => {});
  expect(document.querySelector("[data-timer-notch]")!.getAttribute("data-timer-notch")).toBe("folded");
  expect(fake.calls).toContain("hide");
});

// Starts timers in a provider and lets them ring.
function Kitchen({ recipeKey, timers }: { recipeKey: string; timers: [string, number][] }) {
  const cooking = useRecipeCooking(recipeKey, { title: `Recipe ${recipeKey}` });
  useEffect(() => {
    timers.forEach(([name, seconds], index) => cooking.timerActions.onStart(`${index + 1}:0`, name, index + 1, seconds));
    // Once.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  return null;
}

function inKitchen(children: ReactNode, path = "/library/all") {
  return (
    <MemoryRouter initialEntries={[path]}>
      <RecipeCookingProvider clock={() => Date.now()}>{children}</RecipeCookingProvider>
    </MemoryRouter>
  );
}

test("the bridge leaves out the open recipe's timers while the window has focus, and stop removes what the notch showed", async () => {
  vi.useFakeTimers({ now: 1_800_000_000_000 });
  const focus = vi.spyOn(document, "hasFocus").mockReturnValue(true);
  const fake = fakeChannel();
  render(
    inKitchen(
      <>
        <Kitchen recipeKey="open" timers={[["Rice", 1]]} />
        <Kitchen recipeKey="other" timers={[["Stock", 1]]} />
        <TimerNotchBridge channel={fake.channel} />
      </>,
      "/library/all/items/open",
    ),
  );
  await act(async () => void vi.advanceTimersByTime(1000));
  expect(fake.calls.filter((c) => c.startsWith("snapshot") || c === "show")).toEqual(["snapshot ", "snapshot Stock", "show"]);
  act(() => void window.dispatchEvent(new Event("blur")));
  expect(fake.calls.slice(-2)).toEqual(["snapshot Rice,Stock", "show"]);
  fake.action({ type: "ready" });
  expect(fake.calls.slice(-2)).toEqual(["snapshot Rice,Stock", "show"]);
  fake.action({ type: "stop", timers: [{ recipeKey: "open", timerKey: "1:0", name: "Rice" }, { recipeKey: "other", timerKey: "1:0", name: "Stock" }] });
  expect(fake.calls.slice(-1)).toEqual(["snapshot "]);
  focus.mockRestore();
});

const chipTimer = (key: string, remainingSeconds: number, running = true): CookingTimer => ({
  key,
  name: `Timer ${key}`,
  step: 1,
  totalSeconds: 600,
  remainingSeconds,
  endsAt: running ? Date.now() + remainingSeconds * 1000 : undefined,
  isSkipped: false,
});
const noActions = { onStart: vi.fn(), onTogglePause: vi.fn(), onSkip: vi.fn(), onDismiss: vi.fn() };

test("three running chips: the first two with their names, the third its time; hovering the third opens it alone", () => {
  render(<TimerChips timers={[chipTimer("c", 300), chipTimer("a", 100), chipTimer("b", 3725)]} actions={noActions} />);
  const shapes = () => [...document.querySelectorAll("[data-timer-chip]")].map((chip) => `${chip.getAttribute("data-timer-chip")} ${chip.textContent}`);
  expect(shapes()).toEqual(["full Time left1:40Timer a", "full Time left5:00Timer c", "time Time left1:02:05"]);
  fireEvent.pointerEnter(document.querySelectorAll("[data-timer-chip]")[2], { pointerType: "mouse" });
  expect(shapes()).toEqual(["time Time left1:40", "time Time left5:00", "open Time left1:02:05Timer b"]);
  expect(screen.getByRole("button", { name: "Pause Timer b" })).toBeTruthy();
  expect(screen.getByRole("button", { name: "Skip Timer b" })).toBeTruthy();
  expect(screen.getByRole("button", { name: "Cancel Timer b" })).toBeTruthy();
});

test("the inspector reads 2 running · 1 ready with one ringing and two paused timers", async () => {
  vi.useFakeTimers({ now: 1_800_000_000_000 });
  function Pauser() {
    const cooking = useRecipeCooking("r", { title: "Risotto" });
    useEffect(() => {
      cooking.timerActions.onStart("1:0", "Rice", 1, 1);
      cooking.timerActions.onStart("2:0", "Stock", 2, 100);
      cooking.timerActions.onStart("3:0", "Eggs", 3, 100);
      // eslint-disable-next-line react-hooks/exhaustive-deps
    }, []);
    return (
      <button type="button" onClick={() => ["2:0", "3:0"].forEach((key) => cooking.timerActions.onTogglePause(key))}>
        pause
      </button>
    );
  }
  render(inKitchen(<><Pauser /><RecipeTimersSection item={{ id: "r" }} recipe={{ title: "Risotto" }} /></>));
  await act(async () => void vi.advanceTimersByTime(1000));
  fireEvent.click(screen.getByText("pause"));
  const section = screen.getByRole("region", { name: "Timers" });
  expect(section.querySelector("header")!.textContent).toBe("Timers2 running · 1 ready");
  expect([...section.querySelectorAll("[data-timer-row]")].map((row) => row.getAttribute("data-timer-row"))).toEqual(["ready", "paused", "paused"]);
});

test("a card with four ticking timers names two, then +2; without minutes or timers there is no dial", async () => {
  vi.useFakeTimers({ now: 1_800_000_000_000 });
  const recipe = { title: "Stew", method: ["a", "b", "c"], ingredients: [1, 2, 3] };
  const { container } = render(
    inKitchen(
      <>
        <Kitchen recipeKey="stew" timers={[["Beef", 100], ["Onions", 200], ["Stock", 300], ["Herbs", 400]]} />
        <RecipeCardView recipeKey="stew" recipe={recipe} />
        <RecipeCardView recipeKey="plain" recipe={{ title: "Salad" }} />
      </>,
    ),
  );
  await act(async () => {});
  const [stew, salad] = container.querySelectorAll("[data-card-kind]");
  expect(stew.querySelector("[data-card-footer]")!.textContent).toBe("Beef · Onions +2 · step 1 of 3");
  expect(stew.querySelector("[data-recipe-dial]")!.getAttribute("aria-label")).toBe("Beef, 1:40 left");
  expect(salad.querySelector("[data-recipe-dial]")).toBeNull();
  expect(salad.querySelector("[data-paper-grain]")).not.toBeNull();
});

test("each paper-grain group is drawn with its own opacity", () => {
  const { container } = render(inKitchen(<RecipeCardView recipeKey="plain" recipe={{ title: "Charred leek risotto", ingredients: [1, 2, 3, 4, 5, 6, 7, 8, 9] }} />));
  const drawn = [...container.querySelectorAll("[data-paper-grain] path")].map((path) => Number(path.getAttribute("stroke-opacity")));
  expect(drawn).toEqual(paperGrain("Charred leek risotto", 9).paths.map((path) => path.opacity));
});

test("open from the notch brings the main window back on the recipe's page in the view all", async () => {
  const fake = fakeChannel();
  function Where() {
    return <output data-testid="where">{useLocation().pathname}</output>;
  }
  render(inKitchen(<><TimerNotchBridge channel={fake.channel} /><Where /></>, "/library/inbox"));
  await act(async () => {});
  fake.action({ type: "open", recipeKey: "soup one" });
  expect(fake.calls).toContain("main");
  expect(screen.getByTestId("where").textContent).toBe("/library/all/items/soup%20one");
});
