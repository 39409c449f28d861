import { converter, differenceCiede2000 } from "culori";
import { describe, expect, test } from "vitest";
import type { ItemRecord } from "../../library/record/item-record";
import {
  classifyColour,
  customColourFilter,
  matchesColourFilter,
  normaliseHexColour,
  presetColourFilter,
} from "./colour-filters";

type ColourItem = Pick<ItemRecord, "content" | "appearance">;

function linkItem(dominantColor: string): ColourItem {
  return { content: { kind: "link", url: "https://example.org/" }, appearance: { dominantColor } } as ColourItem;
}

function noteItem(palette: string | undefined, dominantColor = "#cfc8b9"): ColourItem {
  return { content: { kind: "note", note: { text: "", palette } }, appearance: { dominantColor } } as ColourItem;
}

describe("classifyColour", () => {
  test.each([
    ["#808080", "neutral"],
    ["#ffffff", "neutral"],
    ["#000000", "neutral"],
    ["#8b5a2b", "brown"],
    ["#ff00ff", "pink"],
    ["#3a6ea5", "blue"],
    ["#eadcc6", "neutral"],
    ["#b6d2e9", "blue"],
    // hue 120: more than 30 degrees from yellow and from green
    ["#94ab39", null],
    ["#E45757", "red"],
    ["#e8873f", "orange"],
    ["#d7af3f", "yellow"],
    ["#5c9c6d", "green"],
    ["#4f9c9a", "teal"],
    ["#5e86c7", "blue"],
    ["#8972ba", "purple"],
    ["#c87898", "pink"],
    ["#9b7458", "brown"],
    ["#8c8c86", "neutral"],
    ["red", null],
    ["#12345", null],
    ["", null],
  ])("%s is %s", (hex, expected) => {
    expect(classifyColour(hex)).toBe(expected);
  });
});

describe("the colour library gives the published numbers", () => {
  const toOklab = converter("oklab");
  test.each([
    ["#ff0000", 0.62796, 0.22486, 0.12585],
    ["#00ff00", 0.86644, -0.23389, 0.1795],
    ["#0000ff", 0.45201, -0.03246, -0.31153],
    ["#ffffff", 1, 0, 0],
  ])("Oklab of %s", (hex, l, a, b) => {
    const lab = toOklab(hex)!;
    expect(lab.l).toBeCloseTo(l, 4);
    expect(lab.a).toBeCloseTo(a, 4);
    expect(lab.b).toBeCloseTo(b, 4);
  });

  const ciede2000 = differenceCiede2000(1, 1, 1);
  test.each([
    [[50, 2.6772, -79.7751], [50, 0, -82.7485], 2.0425],
    [[50, 3.1571, -77.2803], [50, 0, -82.7485], 2.8615],
    [[50, 2.8361, -74.02], [50, 0, -82.7485], 3.4412],
    [[50, 0, 0], [50, -1, 2], 2.3669],
    [[60.2574, -34.0099, 36.2677], [60.4626, -34.1751, 39.4387], 1.2644],
    [[63.0109, -31.0961, -5.8663], [62.8187, -29.7946, -4.0864], 1.263],
  ])("CIEDE2000 of %j and %j", ([l1, a1, b1], [l2, a2, b2], expected) => {
    const distance = ciede2000({ mode: "lab65", l: l1, a: a1, b: b1 }, { mode: "lab65", l: l2, a: a2, b: b2 });
    expect(distance).toBeCloseTo(expected, 4);
  });
});

test.each([
  ["#A1B2C3", "#a1b2c3"],
  ["  #eadcc6\n", "#eadcc6"],
  ["#abc", null],
  ["a1b2c3", null],
  ["#a1b2c3d4", null],
  ["#gg0000", null],
])("normaliseHexColour(%j) is %j", (text, expected) => {
  expect(normaliseHexColour(text)).toBe(expected);
});

test("preset filters carry the preset colour and refuse unknown ids", () => {
  expect(presetColourFilter("teal")).toEqual({ kind: "preset", id: "teal", hex: "#4f9c9a" });
  expect(() => presetColourFilter("gold")).toThrow("Unknown library colour preset: gold");
});

test("custom filters take hex colours only", () => {
  expect(customColourFilter(" #5E86C7 ")).toEqual({ kind: "custom", hex: "#5e86c7" });
  expect(customColourFilter("blue")).toBeNull();
});

describe("matchesColourFilter", () => {
  test("a custom filter from an upper-case colour with blanks matches the same colour in lower case", () => {
    const filter = customColourFilter("  #8B5A2B  ")!;
    expect(matchesColourFilter(linkItem("#8b5a2b"), filter)).toBe(true);
  });

  test.each([
    ["#8b5a2b", "#8b5a2b", true],
    ["#8b5a2b", "#925f2f", true],
    ["#8b5a2b", "#3a6ea5", false],
    ["#ffffff", "#f0f0f0", true],
    ["#ffffff", "#000000", false],
  ])("custom %s against an item of %s: %s", (wanted, itemHex, expected) => {
    expect(matchesColourFilter(linkItem(itemHex), customColourFilter(wanted)!)).toBe(expected);
  });

  test("a note with a palette is judged by its palette colour", () => {
    expect(matchesColourFilter(noteItem("slate", "#e45757"), presetColourFilter("blue"))).toBe(true);
    expect(matchesColourFilter(noteItem("slate", "#e45757"), presetColourFilter("red"))).toBe(false);
    expect(matchesColourFilter(noteItem(undefined, "#e45757"), presetColourFilter("red"))).toBe(true);
  });

  test("an item between two hues matches no preset filter", () => {
    const item = linkItem("#94ab39");
    for (const id of ["yellow", "green", "brown", "neutral"]) {
      expect(matchesColourFilter(item, presetColourFilter(id))).toBe(false);
    }
  });

  test("an item without a valid colour matches no filter", () => {
    expect(matchesColourFilter(linkItem("not a colour"), customColourFilter("#000000")!)).toBe(false);
    expect(matchesColourFilter(linkItem("#fff"), presetColourFilter("neutral"))).toBe(false);
  });
});
