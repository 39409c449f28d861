import { expect, test } from "vitest";
import { findCodeLanguage } from "./code-languages";

test.each([
  [" Python ", undefined, "python"],
  ["js", undefined, "javascript"],
  [undefined, "src/main.ts", "typescript"],
  [undefined, "C:\\work\\Dockerfile", "docker"],
  [undefined, "Makefile", "make"],
  [undefined, "vector.hpp", "cpp"],
  [undefined, "App.cs", "csharp"],
  [undefined, "build.gradle.kts", "kotlin"],
  ["  ", "a.rs", "rust"],
  [undefined, "notes.unknownext", undefined],
  [undefined, undefined, undefined],
])("%j with the file %j is %s", (name, file, id) => {
  expect(findCodeLanguage(name, file)?.id).toBe(id);
});
