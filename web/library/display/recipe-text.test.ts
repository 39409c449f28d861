import { describe, expect, test } from "vitest";
import type { RecipeIngredient } from "../record/item-content";
import {
  ingredientAmounts,
  ingredientLine,
  ingredientName,
  ingredientSections,
  leadSentence,
  measureText,
  methodStepParts,
  methodStepText,
  recipeCreditLine,
  servingsLabel,
  servingsScale,
  timerKey,
} from "./recipe-text";

const N = "\u00a0";

describe("measureText", () => {
  test.each([
    [{ amount: 250, unit: "g" }, 1.5, `375${N}g`],
    [{ amount: 60, unit: "g" }, 1.5, `90${N}g`],
    [{ amount: 0.3, unit: "g" }, 1, `0${N}g`],
    [{ amount: 99.6, unit: "ml" }, 1, `100${N}ml`],
    [{ amount: 102, unit: "ml" }, 1, `100${N}ml`],
    [{ amount: 103, unit: "ml" }, 1, `105${N}ml`],
    [{ amount: 0.75, unit: "cup" }, 1, `¾${N}cup`],
    [{ amount: 1.25, unit: "cup", pluralUnit: "cups" }, 2, `2½${N}cups`],
    [{ amount: 1, unit: "cup", pluralUnit: "cups" }, 1, `1${N}cup`],
    [{ amount: 0.01, unit: "tsp" }, 1, `⅛${N}tsp`],
    [{ amount: 0.2 }, 1, "1"],
    [{ amount: 2.5 }, 1, "3"],
  ])("%o scaled by %d shows %s", (measure, scale, expected) => {
    expect(measureText(measure, scale)).toBe(expected);
  });
});

const egg: RecipeIngredient = { id: "egg", measures: [{ amount: 1 }], name: "eggs", singularName: "egg" };

test("an ingredient's name follows its count, and two measures are joined", () => {
  expect(ingredientName(egg, 1)).toBe("egg");
  expect(ingredientName(egg, 2)).toBe("eggs");
  expect(ingredientLine(egg, 1)).toBe("1 egg");
  const butter: RecipeIngredient = { id: "b", measures: [{ amount: 100, unit: "g" }, { amount: 0.5, unit: "cup" }], name: "butter" };
  expect(ingredientAmounts(butter, 1)).toBe(`100${N}g${N}/${N}½${N}cup`);
  expect(ingredientLine({ id: "s", measures: [], name: "salt" }, 1)).toBe("salt");
});

test("servings scale and label", () => {
  const recipe = { servings: { count: 4, label: "servings", singularLabel: "serving" } };
  expect(servingsScale(recipe, 6)).toBe(1.5);
  expect(servingsScale({}, 6)).toBe(1);
  expect(servingsLabel(recipe, 1)).toBe("1 serving");
  expect(servingsLabel(recipe, 3)).toBe("3 servings");
  expect(servingsLabel({}, 3)).toBe("3");
});

describe("methodStepParts", () => {
  test.each([
    ["[1h30m|Simmer]", 5400],
    ["[90|Rest]", 90],
    ["[2m15s|Stir]", 135],
    ["[45s|Wait]", 45],
  ])("%s has %d seconds", (step, seconds) => {
    expect(methodStepParts(step)).toEqual([{ type: "timer", name: expect.any(String), seconds, position: 0 }]);
  });

  test("a packet timer has no seconds and adds nothing to the text", () => {
    const parts = methodStepParts("Cook [packet|Pasta] now");
    expect(parts[1]).toEqual({ type: "timer", name: "Pasta", position: 5 });
    expect(methodStepText("Cook [packet|Pasta] now", [])).toBe("Cook  now");
  });

  test("words, references and timers keep their positions; an emoji is trimmed", () => {
    expect(methodStepParts("Whisk {egg} for [2m|Whisk| 🥚 ] then rest")).toEqual([
      { type: "words", text: "Whisk ", position: 0 },
      { type: "ingredient", id: "egg", position: 6 },
      { type: "words", text: " for ", position: 11 },
      { type: "timer", seconds: 120, name: "Whisk", emoji: "🥚", position: 16 },
      { type: "words", text: " then rest", position: 31 },
    ]);
    expect(methodStepParts("[1m|Go|  ]")).toEqual([{ type: "timer", seconds: 60, name: "Go", position: 0 }]);
  });

  test("markup that does not match exactly stays in the words", () => {
    expect(methodStepParts("Bake [soon|Oven] and {not valid}")).toEqual([{ type: "words", text: "Bake [soon|Oven] and {not valid}", position: 0 }]);
    expect(methodStepParts("[1m30|x]")).toEqual([{ type: "words", text: "[1m30|x]", position: 0 }]);
  });

  test("the plain text names ingredients, words the timers and drops unknown references", () => {
    expect(methodStepText("Add {egg} and {ghost} for [1h30m|Bake].", [egg])).toBe("Add eggs and  for 1½ hours.");
  });
});

test("timer keys, lead sentences and sections", () => {
  expect(timerKey(2, 16)).toBe("2:16");
  expect(leadSentence("Preheat the oven. Then bake.")).toEqual({ lead: "Preheat the oven.", rest: "Then bake." });
  expect(leadSentence("Just one sentence.")).toEqual({ lead: "Just one sentence." });
  expect(leadSentence("No stop at all")).toEqual({ lead: "No stop at all" });
  const a = { id: "a", measures: [], name: "a", group: "Dough" };
  const b = { id: "b", measures: [], name: "b", group: "Dough" };
  const c = { id: "c", measures: [], name: "c" };
  const d = { id: "d", measures: [], name: "d", group: "Dough" };
  expect(ingredientSections([a, b, c, d])).toEqual([
    { group: "Dough", ingredients: [a, b] },
    { ingredients: [c] },
    { group: "Dough", ingredients: [d] },
  ]);
  expect(recipeCreditLine("  Ana ")).toBe("Ana didn’t post the full recipe, so we worked it out for you from what they shared.");
  expect(recipeCreditLine(" ")).toMatch(/^The creator didn’t/);
});
