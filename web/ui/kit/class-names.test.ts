import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, test } from "vitest";
import { mergeClassNames, TOKEN_COLOURS, TOKEN_FONTS } from "./class-names";

describe("mergeClassNames", () => {
  test.each([
    [["font-desktop", "font-semibold"], "font-desktop font-semibold"],
    [["bg-ink/8", "bg-canvas"], "bg-canvas"],
    [["text-ink", "text-sm"], "text-ink text-sm"],
    [["text-sm", "text-[13px]"], "text-[13px]"],
    [["text-ink/55", "text-destructive-text"], "text-destructive-text"],
    [["font-desktop", "font-technical"], "font-technical"],
    [["rounded-lg", "rounded-[13px]"], "rounded-[13px]"],
    [["ring-1", "ring-ink/10"], "ring-1 ring-ink/10"],
    [["animate-indexing-flow", "animate-none"], "animate-none"],
    [["p-4", false, null, undefined, "", "px-2"], "p-4 px-2"],
    [["h-10", ["px-4", { "opacity-40": true, hidden: false }]], "h-10 px-4 opacity-40"],
    [["border-line", "border-2"], "border-line border-2"],
  ])("%j gives %j", (input, expected) => {
    expect(mergeClassNames(...input)).toBe(expected);
  });

  test("knows every colour and family token of the stylesheet", () => {
    const css = readFileSync(join(import.meta.dirname, "../appearance/tokens.css"), "utf8");
    const names = (prefix: string) =>
      new Set([...css.matchAll(new RegExp(`^\\s*--${prefix}-([a-z0-9-]+):`, "gm"))].map((m) => m[1]));
    for (const colour of names("color")) expect(TOKEN_COLOURS).toContain(colour);
    for (const font of names("font")) expect(TOKEN_FONTS).toContain(font);
  });
});
