import { expect, test } from "vitest";
import { frontMatterPairs, withoutFrontMatter } from "./front-matter";

test.each([
  ["---\ntitle: A\n---\nBody", "Body"],
  ["---\r\ntitle: A\r\n---\r\nBody", "Body"],
  ["---\n---\nBody", "Body"],
  ["---\ntitle: A\n---", ""],
  ["Text\n---\na: 1\n---\n", "Text\n---\na: 1\n---\n"],
  ["---\ntitle: A\n---more", "---\ntitle: A\n---more"],
])("withoutFrontMatter(%j) is %j", (text, rest) => {
  expect(withoutFrontMatter(text)).toBe(rest);
});

test.each([
  ["title: Notes\ntags:\n  - a\n  - b", [{ key: "title", value: "Notes" }, { key: "tags", value: "a, b" }]],
  ["date: 2024-03-05", [{ key: "date", value: "2024-03-05" }]],
  ["at: 2024-03-05T23:30:00-02:00", [{ key: "at", value: "2024-03-06" }]],
  ["empty:\nn: null", [{ key: "empty", value: "" }, { key: "n", value: "" }]],
  ["meta:\n  a: 1\n  b: [x]", [{ key: "meta", value: '{"a":1,"b":["x"]}' }]],
  ["2020: year\nb: true\nc: 1.5", [{ key: "2020", value: "year" }, { key: "b", value: "true" }, { key: "c", value: "1.5" }]],
  ["- a\n- b", []],
  ["just text", []],
  ["", []],
])("frontMatterPairs(%j)", (yaml, pairs) => {
  expect(frontMatterPairs(yaml)).toEqual(pairs);
});

test("front matter that cannot be read is one pair with the raw text", () => {
  for (const bad of ["a: [1, 2", "a: b: c", "key: 1\n\tbad: tab"]) {
    expect(frontMatterPairs(bad)).toEqual([{ key: "Front matter", value: bad }]);
  }
});

test("alias bombs and oversized blocks are not expanded", () => {
  const bomb = ["a: &a [x, x, x, x, x, x, x, x, x]"];
  for (let level = 0; level < 9; level += 1) {
    bomb.push(`${String.fromCharCode(98 + level)}: &${String.fromCharCode(98 + level)} [${Array(9).fill(`*${String.fromCharCode(97 + level)}`).join(", ")}]`);
  }
  const text = bomb.join("\n");
  expect(frontMatterPairs(text)).toEqual([{ key: "Front matter", value: text }]);
  const large = `a: "${"x".repeat(70_000)}"`;
  expect(frontMatterPairs(large)).toEqual([{ key: "Front matter", value: large }]);
});
