import { expect, test } from "vitest";
import { fileManagerName, isMacPlatform, showInFileManagerLabel } from "./desktop-wording";

test.each([
  ["linux", "Linux x86_64", "Files"],
  ["linux", "MacIntel", "Files"],
  [null, "MacIntel", "Finder"],
  [null, "Win32", "File Explorer"],
  [null, "Linux x86_64", "File Explorer"],
])("the file manager under the marker %s on %s is %s", (platform, text, name) => {
  expect(fileManagerName(platform, text)).toBe(name);
  expect(showInFileManagerLabel(platform, text)).toBe(`Show in ${name}`);
});

test("a Mac is told by its platform text", () => {
  expect(isMacPlatform("MacIntel")).toBe(true);
  expect(isMacPlatform("Linux x86_64")).toBe(false);
});
