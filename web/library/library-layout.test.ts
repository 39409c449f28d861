import { expect, test } from "vitest";
import { parseLibraryLayout, readLibraryLayout, writeLibraryLayout } from "./library-layout";

test.each([
  [null, { view: "grid", grid: { cardsPerRow: 3, gap: 20 } }],
  ["not json", { view: "grid", grid: { cardsPerRow: 3, gap: 20 } }],
  ['{"view":"list","grid":{"cardsPerRow":4,"gap":32}}', { view: "list", grid: { cardsPerRow: 4, gap: 32 } }],
  ['{"view":"rows"}', { view: "grid", grid: { cardsPerRow: 3, gap: 20 } }],
  ['{"grid":{"cardsPerRow":9,"gap":0}}', { view: "grid", grid: { cardsPerRow: 5, gap: 12 } }],
  ['{"grid":{"cardsPerRow":1.4,"gap":26}}', { view: "grid", grid: { cardsPerRow: 2, gap: 20 } }],
  ['{"grid":{"cardsPerRow":3.5,"gap":16}}', { view: "grid", grid: { cardsPerRow: 4, gap: 12 } }],
  ['{"grid":{"cardsPerRow":"4","gap":"x"}}', { view: "grid", grid: { cardsPerRow: 3, gap: 20 } }],
  ["[]", { view: "grid", grid: { cardsPerRow: 3, gap: 20 } }],
])("%s reads as %j", (text, settings) => {
  expect(parseLibraryLayout(text)).toEqual(settings);
});

test("a failed read gives the defaults and a failed write is ignored", () => {
  const refusing = {
    getItem: () => {
      throw new Error("denied");
    },
    setItem: () => {
      throw new Error("full");
    },
  };
  expect(readLibraryLayout(refusing)).toEqual({ view: "grid", grid: { cardsPerRow: 3, gap: 20 } });
  expect(() => writeLibraryLayout({ view: "list", grid: { cardsPerRow: 2, gap: 12 } }, refusing)).not.toThrow();
});
