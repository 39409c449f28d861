import { expect, test } from "vitest";
import { icons } from "../kit/icons";
import { activityText, emptyViewLine, itemCountText, viewFooter, viewIconName } from "./summary-rules";

test.each([
  ["trash", "Trash is empty.", null],
  ["archive", "Nothing archived. Archive an item to keep it without it showing in your library.", null],
  ["favorites", "No favourites yet. Star an item to keep it here.", "new-item"],
  ["inbox", "Nothing here yet.", "new-item"],
  ["all", "Nothing here yet.", "new-item"],
  ["x-bookmarks", "Nothing here yet.", null],
])("the empty %s view says %j with the footer %s", (view, line, footer) => {
  expect(emptyViewLine(view)).toBe(line);
  expect(viewFooter(view, false)).toBe(footer);
});

test("a collection's footer edits it", () => {
  expect(viewFooter("collection:c1", true)).toBe("edit-collection");
});

test.each([
  ["all", "grid"],
  ["inbox", "inbox"],
  ["favorites", "star"],
  ["x-bookmarks", "bookmark"],
  ["collections", "folders"],
  ["archive", "archive"],
  ["trash", "trash"],
  ["duplicates", "copy"],
  ["imports", "download"],
  ["something-else", "grid"],
])("the %s view's tile shows the %s icon", (view, name) => {
  expect(viewIconName(view)).toBe(name);
  expect(icons[name as keyof typeof icons]).toBeDefined();
});

test.each([
  [1, "1 item"],
  [0, "0 items"],
  [12, "12 items"],
])("%d reads %j", (count, text) => {
  expect(itemCountText(count)).toBe(text);
});

test.each([
  [null, "—"],
  [new Date(2026, 11, 16, 9, 5).getTime(), "Today, 9:05 AM"],
  [new Date(2026, 2, 4, 9, 5).getTime(), "Mar 4, 2026"],
])("activity at %s reads %j", (at, text) => {
  expect(activityText(at, new Date(2026, 11, 16, 18, 0))).toBe(text);
});
