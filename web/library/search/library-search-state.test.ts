import { expect, test } from "vitest";
import { libraryQueryFor, placeForView } from "./library-query";
import { keepsPreviousList, wordPagesKey } from "./library-search-state";

const key = (view: string, words = "") => wordPagesKey(libraryQueryFor(placeForView(view), words, []));

test.each([
  ["all", "", "all", "garden", true],
  ["all", "garden", "all", "garden shed", true],
  ["inbox", "", "inbox", "x", true],
  ["all", "", "archive", "", false],
  ["all", "", "inbox", "", false],
  ["archive", "", "trash", "", false],
  ["collection:a", "", "collection:b", "", false],
  ["all", "", "favorites", "", false],
])("from %s (%j) to %s (%j) the previous list stays: %s", (fromView, fromWords, toView, toWords, expected) => {
  const next = libraryQueryFor(placeForView(toView), toWords, []);
  expect(keepsPreviousList(key(fromView, fromWords), next.place)).toBe(expected);
});

test("nothing before keeps nothing", () => {
  expect(keepsPreviousList(undefined, placeForView("all"))).toBe(false);
});
