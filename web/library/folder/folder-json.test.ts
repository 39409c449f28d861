import { expect, test } from "vitest";
import { indentedJsonFile, indentedMapFile, parseJsonObjectInOrder } from "./folder-json";

test("indented files: two spaces, one member a line, empty lists as [] and {}, one final newline", () => {
  const text = indentedJsonFile({ a: [], b: {}, c: [1, { d: "e" }], f: true, g: null });
  expect(text).toBe(
    '{\n  "a": [],\n  "b": {},\n  "c": [\n    1,\n    {\n      "d": "e"\n    }\n  ],\n  "f": true,\n  "g": null\n}\n',
  );
});

test.each([
  ["é 日本 😀", '"é 日本 😀"'],
  ['quote " and \\ backslash', '"quote \\" and \\\\ backslash"'],
  ["\b\f\n\r\t", '"\\b\\f\\n\\r\\t"'],
  ["\u0000\u001f\u007f", '"\\u0000\\u001f\u007f"'],
  ["lone \ud800 high, lone \udfff low", '"lone \\ud800 high, lone \\udfff low"'],
])("the text %j is written as %s", (value, written) => {
  expect(indentedJsonFile({ v: value })).toBe(`{\n  "v": ${written}\n}\n`);
});

test.each([
  [3, "3"],
  [-0, "0"],
  [0.1, "0.1"],
  [1e-6, "0.000001"],
  [1e-7, "1e-7"],
  [123456789012345680000, "123456789012345680000"],
  [1e21, "1e+21"],
  [2.5e-10, "2.5e-10"],
])("the number %d is written as %s", (value, written) => {
  expect(indentedJsonFile([value])).toBe(`[\n  ${written}\n]\n`);
});

test("a map file keeps the map's order, keys that look like indexes included", () => {
  const map = new Map<string, unknown>([
    ["zeta", { name: "Zeta", changedAt: "s1" }],
    ["2024", { name: "2024", changedAt: "s2" }],
    ["7", { changedAt: "s3", deleted: true }],
  ]);
  const text = indentedMapFile(map);
  expect(text).toBe(
    '{\n  "zeta": {\n    "name": "Zeta",\n    "changedAt": "s1"\n  },\n  "2024": {\n    "name": "2024",\n    "changedAt": "s2"\n  },\n  "7": {\n    "changedAt": "s3",\n    "deleted": true\n  }\n}\n',
  );
  expect([...(parseJsonObjectInOrder(text)?.keys() ?? [])]).toEqual(["zeta", "2024", "7"]);
  expect(parseJsonObjectInOrder(text)).toEqual(map);
  expect(indentedMapFile(new Map())).toBe("{}\n");
});

test.each([
  ['{"b":1,"a":{"x":[1,"}"]},"c\\"d":"e,f"}', [["b", 1], ["a", { x: [1, "}"] }], ['c"d', "e,f"]]],
  [' \n{ "k" : -1.5e3 , "n" : null }\n', [["k", -1500], ["n", null]]],
  ['{"a":1,"b":2,"a":3}', [["a", 3], ["b", 2]]],
  ["{}", []],
])("the members of %j are read in the text's order", (text, members) => {
  expect([...(parseJsonObjectInOrder(text) ?? [])]).toEqual(members);
});

test.each(["", "[1]", "null", '"text"', "{", '{"a":1} x'])("%j is no object", (text) => {
  expect(parseJsonObjectInOrder(text)).toBeNull();
});
