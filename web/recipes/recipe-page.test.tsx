// @vitest-environment happy-dom
// The recipe page and cook mode over a real cooking provider with a fake clock.
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import type { PageRecipe } from "./recipe-page";
import { clampServings, RecipePage } from "./recipe-page";
import { RecipeCookingProvider, useCookingOverview } from "./recipe-cooking-provider";
import { setIngredientPictureIndex } from "./ingredient-picture-index";
import { CookModeView } from "./cook-mode";
import { MotionGlobalConfig } from "motion/react";

MotionGlobalConfig.skipAnimations = true;

const NB = "\u00a0";
const T0 = 1_800_000_000_000;
let now = T0;

const recipe: PageRecipe = {
  title: "Tomato soup",
  author: "Ana",
  minutes: 125,
  servings: { count: 4, label: "servings", singularLabel: "serving" },
  ingredients: [
    { id: "t", measures: [{ amount: 800, unit: "g" }], name: "ripe tomatoes" },
    { id: "o", measures: [{ amount: 1 }], name: "onions", singularName: "onion" },
    { id: "s", measures: [], name: "salt", note: "to taste" },
  ],
  method: ["Chop {o} and fry it [5m|Fry|🧅].", "Add {t}, then [20m|Simmer|🍲] and season.", "Boil the pasta [packet|Pasta|🍝].", "Serve."],
  notes: ["Use ripe ones. They taste better."],
};

function Overview() {
  const { timers, cookingKey } = useCookingOverview();
  return <output data-testid="timers" data-cooking={cookingKey ?? ""}>{timers.map((t) => `${t.key}=${t.name}/${t.totalSeconds}/${t.remainingSeconds}`).join(" ")}</output>;
}

function renderPage(layout: "tabs" | "columns" = "columns", withCookMode = false) {
  return render(
    <RecipeCookingProvider clock={() => now}>
      <RecipePage item={{ id: "soup" }} recipe={recipe} layout={layout} />
      {withCookMode ? <CookModeView recipeKey="soup" item={{ id: "soup" }} recipe={recipe} /> : null}
      <Overview />
    </RecipeCookingProvider>,
  );
}

beforeEach(() => {
  now = T0;
  setIngredientPictureIndex(new Map([["tomato", "tomato"], ["onion", "onion"]]));
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  setIngredientPictureIndex(null);
});

test("a step's [20m|Simmer|🍲] starts a 1,200-second timer keyed by the step and the mark-up's offset", () => {
  renderPage();
  const button = screen.getByRole("button", { name: `Start a 20${NB}min timer for Simmer` });
  expect(button.textContent).toBe(`20${NB}min`);
  fireEvent.click(button);
  const offset = recipe.method[1].indexOf("[20m");
  expect(screen.getByTestId("timers").textContent).toBe(`2:${offset}=Simmer/1200/1200`);
  // Running: its time left, pressing pauses it.
  expect(screen.getByRole("button", { name: "Pause Simmer" }).textContent).toBe("20:00");
});

test("a packet timer offers the packet times; 8 minutes starts a 480-second timer", async () => {
  renderPage();
  const trigger = screen.getByRole("button", { name: "Set time" });
  fireEvent.pointerDown(trigger, { button: 0, pointerType: "mouse" });
  const menu = await screen.findByRole("menu");
  expect(within(menu).getByText("Packet time for pasta")).toBeTruthy();
  expect(within(menu).getAllByRole("menuitem").map((item) => item.textContent)).toEqual(["5 min", "8 min", "10 min", "12 min", "15 min", "20 min"]);
  fireEvent.click(within(menu).getByText("8 min"));
  expect(screen.getByTestId("timers").textContent).toMatch(/^3:\d+=Pasta\/480\/480$/);
});

test("a done timer reads Done and pressing it clears the timer", () => {
  vi.useFakeTimers({ now: T0 });
  renderPage();
  fireEvent.click(screen.getByRole("button", { name: `Start a 5${NB}min timer for Fry` }));
  now = T0 + 300_000;
  act(() => void vi.advanceTimersByTime(1000));
  const done = screen.getByRole("button", { name: "Fry is done. Clear the timer" });
  expect(done.textContent).toBe("Done");
  fireEvent.click(done);
  expect(screen.getByTestId("timers").textContent).toBe("");
});

test("4 to 8 servings doubles every quantity; the stepper stops at 99 and at 1", () => {
  renderPage();
  const row = (id: string) => document.querySelector(`[data-ingredient="${id}"]`)!.textContent;
  expect(row("t")).toBe(`800${NB}g ripe tomatoes`);
  expect(row("o")).toBe("1 onion");
  for (let i = 0; i < 4; i += 1) fireEvent.click(screen.getByRole("button", { name: "One more" }));
  expect(document.querySelector("[data-servings-label]")!.textContent).toBe("8 servings");
  expect(row("t")).toBe(`1600${NB}g ripe tomatoes`);
  expect(row("o")).toBe("2 onions");
  for (let i = 0; i < 7; i += 1) fireEvent.click(screen.getByRole("button", { name: "One fewer" }));
  expect(document.querySelector("[data-servings-label]")!.textContent).toBe("1 serving");
  expect((screen.getByRole("button", { name: "One fewer" }) as HTMLButtonElement).disabled).toBe(true);
  expect([clampServings(0), clampServings(100), clampServings(7.4)]).toEqual([1, 99, 7]);
});

test("pictures sit in their own column only when some ingredient has one; ticking dims a row", () => {
  renderPage();
  expect(document.querySelectorAll("[data-ingredient-picture-column]")).toHaveLength(3);
  expect(document.querySelector('[data-ingredient="t"] img')!.getAttribute("src")).toBe("/ingredient-pictures/tomato.webp");
  fireEvent.click(screen.getByRole("checkbox", { name: "salt" }));
  expect(document.querySelector('[data-ingredient="s"]')!.getAttribute("data-set-out")).toBe("true");
  cleanup();
  setIngredientPictureIndex(new Map());
  renderPage();
  expect(document.querySelectorAll("[data-ingredient-picture-column]")).toHaveLength(0);
});

test("narrow pages show the ingredients or the method, never both", () => {
  renderPage("tabs");
  expect(document.querySelector("[data-recipe-ingredients]")).not.toBeNull();
  expect(document.querySelector("[data-recipe-method]")).toBeNull();
  fireEvent.click(screen.getByRole("radio", { name: "Method" }));
  expect(document.querySelector("[data-recipe-ingredients]")).toBeNull();
  expect(document.querySelector("[data-recipe-method]")).not.toBeNull();
});

test("header, total time, tips as lead sentence and rest; recipe text stays text", () => {
  render(
    <RecipeCookingProvider clock={() => now}>
      <RecipePage item={{ id: "x" }} recipe={{ ...recipe, title: "<b>Soup</b>", filledInByAi: true, author: "  " }} layout="columns" />
    </RecipeCookingProvider>,
  );
  expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("<b>Soup</b>");
  expect(document.querySelector("[data-recipe-credit]")!.textContent).toBe("The creator didn’t post the full recipe, so we worked it out for you from what they shared.");
  expect(document.querySelector("[data-recipe-tips] strong")!.textContent).toBe("Use ripe ones.");
  expect(document.querySelector("article header")!.textContent).toContain(`2${NB}h 5${NB}min`);
  expect(document.querySelector("article header")!.textContent).not.toContain("By ");
});

test("cook mode: keys step through, T starts the step's timer, Escape leaves, Finish resets", () => {
  renderPage("columns", true);
  const primary = () => document.querySelector("[data-cook-primary]")!;
  const current = () => document.querySelector('[aria-current="step"]')!.getAttribute("aria-label");
  expect(current()).toBe("Step 1");
  fireEvent.keyDown(window, { key: "ArrowRight" });
  fireEvent.keyDown(window, { key: "ArrowDown" });
  expect(current()).toBe("Step 3");
  fireEvent.keyDown(window, { key: "ArrowUp" });
  expect(current()).toBe("Step 2");
  fireEvent.keyDown(window, { key: "t" });
  expect(screen.getByTestId("timers").textContent).toMatch(/^2:\d+=Simmer\/1200\/1200$/);
  fireEvent.keyDown(window, { key: "T" });
  expect(document.querySelector('[data-cook-step="2"] [data-timer-button]')!.getAttribute("data-timer-button")).toBe("paused");
  // A step without timers: nothing.
  fireEvent.keyDown(window, { key: "ArrowLeft" });
  fireEvent.keyDown(window, { key: "ArrowRight" });
  fireEvent.keyDown(window, { key: "ArrowRight" });
  fireEvent.keyDown(window, { key: "ArrowRight" });
  expect(current()).toBe("Step 4");
  fireEvent.keyDown(window, { key: "t" });
  expect(screen.getByTestId("timers").textContent).toMatch(/^2:\d+=Simmer\/1200\/1200$/);
  expect(primary().textContent).toBe("Finish");
  fireEvent.keyDown(window, { key: "ArrowDown" });
  expect(current()).toBe("Step 4");
  fireEvent.click(screen.getByRole("button", { name: "Start cooking" }));
  expect(screen.getByTestId("timers").getAttribute("data-cooking")).toBe("soup");
  fireEvent.keyDown(window, { key: "Escape" });
  expect(screen.getByTestId("timers").getAttribute("data-cooking")).toBe("");
  expect(screen.getByRole("button", { name: "Continue cooking" })).toBeTruthy();
  fireEvent.click(primary());
  expect(screen.getByRole("button", { name: "Start cooking" })).toBeTruthy();
  expect(current()).toBe("Step 1");
});
