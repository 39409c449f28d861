import { expect, test } from "vitest";
import { isItemFilePath, itemFolderPath, originalFilePath } from "./item-files";

test.each([
  ["JPEG", "files/original.jpeg"],
  ["pdf", "files/original.pdf"],
  [".Tar-GZ", "files/original.targz"],
  ["é.m4a", "files/original.m4a"],
  ["...", "files/original"],
  ["", "files/original"],
])("the extension %j keeps the file as %s", (extension, path) => {
  expect(originalFilePath(extension)).toBe(path);
  expect(isItemFilePath(path)).toBe(true);
});

test.each([
  ["files/original.jpg", true],
  ["files/media-0123456789abcdef.webp", true],
  [`files/a${"b".repeat(127)}`, true],
  [`files/a${"b".repeat(128)}`, false],
  ["files/.hidden", false],
  ["files/a/b", false],
  ["files/", false],
  ["items/x/files/a", false],
  ["https://example.com/files/a", false],
])("%s is an item file path: %s", (path, expected) => {
  expect(isItemFilePath(path)).toBe(expected);
});

test("an item's folder is items/ and its id", () => {
  expect(itemFolderPath({ id: "3mJr7AoUXx2Wqd" })).toBe("items/3mJr7AoUXx2Wqd");
});
