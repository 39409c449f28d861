import { describe, expect, test } from "vitest";
import { cutToCodeUnits, noteTitle, wordsTitle } from "./item-titles";

describe("noteTitle", () => {
  test.each([
    ["a fenced block is skipped, then the heading marker and bold", "```js\nlet a = 1\n```\n## Plans for **June**", "Plans for June"],
    ["blank lines and a thematic break give none", "\n   \n---\n\n", "Untitled note"],
    ["spaced breaks of stars and underscores are skipped", "* * *\n_ _ _\nAfter", "After"],
    ["a tilde fence is skipped too", "~~~\nhidden\n~~~\nShown", "Shown"],
    ["a quote marker", ">   Quoted words", "Quoted words"],
    ["a task bullet", "- [x] Buy milk", "Buy milk"],
    ["a bullet alone, then the next line", "-\nNext", "Next"],
    ["an ordered list marker", "12) Twelfth", "Twelfth"],
    ["a hash without white space stays", "#hashtag", "#hashtag"],
    ["images become their alt text, links their text", "![A cat](cat.png) and [docs](https://x.y)", "A cat and docs"],
    ["emphasis pairs of every kind", "__a__ ~~b~~ *c* _d_ `e`", "a b c d e"],
    ["white space runs collapse", "one \t  two", "one two"],
    ["a no-break space entity counts as white space", "&nbsp;Hello&nbsp;&nbsp;world&nbsp;", "Hello world"],
    ["a line left empty by its markers is passed over", "#\n> \nReal", "Real"],
    ["an empty note", "", "Untitled note"],
  ])("%s", (_name, text, title) => {
    expect(noteTitle(text)).toBe(title);
  });

  test("a line of 100 letters gives 79 letters and an ellipsis; exactly 80 stays whole", () => {
    expect(noteTitle("a".repeat(100))).toBe(`${"a".repeat(79)}…`);
    expect(noteTitle("b".repeat(80))).toBe("b".repeat(80));
    expect(noteTitle(`${"c".repeat(70)}         ${"d".repeat(20)}`)).toBe(`${"c".repeat(70)} ${"d".repeat(8)}…`);
  });

  test("a cut never leaves half of a surrogate pair", () => {
    const title = noteTitle(`${"a".repeat(78)}😀😀😀`);
    expect(title).toBe(`${"a".repeat(78)}…`);
    expect(cutToCodeUnits("ab😀", 3)).toBe("ab");
    expect(cutToCodeUnits("ab😀", 4)).toBe("ab😀");
  });
});

describe("wordsTitle", () => {
  test.each([
    ["   ", undefined],
    ["one  two\nthree", "one two three"],
    ["one two three four five six seven", "one two three four five six seven"],
    ["one two three four five six seven eight", "one two three four five six seven…"],
    ["one two three four five six seven, eight", "one two three four five six seven…"],
    ["one two three four five six seven?!— eight", "one two three four five six seven…"],
    ["one two three four five six -- eight", "one two three four five six…"],
  ])("%j", (text, title) => {
    expect(wordsTitle(text)).toBe(title);
  });
});
