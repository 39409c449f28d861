import { expect, test } from "vitest";
import type { MarkdownTree } from "./markdown";
import { createMarkdownTreeCache } from "./markdown-tree-cache";
import {
  columnLetters,
  columnWidth,
  columnWidths,
  filterWords,
  hasOwnIndex,
  isIdHeader,
  isNumberCell,
  matchingRows,
  summaryCounts,
} from "./document-table-rules";
import { pdfBaseWidth, pdfDownloadName, pdfPageWidth, steppedZoom, zoomPercent } from "./pdf-layout-rules";

test.each([
  [1, "A"],
  [26, "Z"],
  [27, "AA"],
  [28, "AB"],
  [52, "AZ"],
  [53, "BA"],
  [702, "ZZ"],
  [703, "AAA"],
])("column %i is headed %s", (column, letters) => {
  expect(columnLetters(column)).toBe(letters);
});

test.each([
  [0, 72],
  [3, 72],
  [6, 74.4],
  [20, 178],
  [39, 318.6],
  [50, 320],
])("a column whose longest text has %i characters is %d pixels wide", (length, width) => {
  expect(columnWidth(length)).toBeCloseTo(width, 6);
});

test("widths sample the header and the first 200 body rows only", () => {
  const body = Array.from({ length: 300 }, (_, index) => [index === 250 ? "x".repeat(50) : "ab"]);
  expect(columnWidths(["Name"], body)).toEqual([72]);
  body[199] = ["x".repeat(20)];
  expect(columnWidths(["Name"], body)[0]).toBeCloseTo(178, 6);
});

test.each([
  ["#", true],
  ["Index", true],
  ["no", true],
  ["No.", true],
  [" row ", true],
  ["Row  No.", true],
  ["ROW NUMBER", true],
  ["row no", true],
  ["number", false],
  ["Row id", false],
  ["", false],
])("the first header %j brings its own index: %s", (header, own) => {
  expect(hasOwnIndex([header, "b"])).toBe(own);
});

test.each([
  ["-12.5%", true],
  ["1,234", true],
  [".5", true],
  ["  42 ", true],
  ["12a", false],
  ["1.", false],
  ["", false],
  ["--1", false],
])("the cell %j is a number: %s", (text, number) => {
  expect(isNumberCell(text)).toBe(number);
});

test.each([
  ["id", true],
  ["ID", true],
  ["User id", true],
  ["Userid", false],
  ["identity", false],
])("the header %j marks an id column: %s", (header, id) => {
  expect(isIdHeader(header)).toBe(id);
});

test("a filter of two words keeps the rows holding both, in any cells and any case", () => {
  const body = Array.from({ length: 1000 }, (_, index) => [`row ${index}`, "plain"]);
  body[10] = ["Red apple", "Sweet"];
  body[700] = ["green", "APPLE sweet"];
  body[800] = ["apple", "sour"];
  const shown = matchingRows(body, filterWords("  Apple   SWEET "));
  expect(shown).toEqual([10, 700]);
  expect(summaryCounts(body.length, shown.length, 2, (value) => value.toLocaleString("en-US"))).toEqual({
    rows: "2 of 1,000 rows",
    columns: "2 columns",
  });
  expect(matchingRows(body, filterWords("   "))).toHaveLength(1000);
});

test("the summary counts in the singular for one", () => {
  expect(summaryCounts(1, undefined, 1)).toEqual({ rows: "1 row", columns: "1 column" });
  expect(summaryCounts(0, undefined, 3)).toEqual({ rows: "0 rows", columns: "3 columns" });
});

test.each([
  [1000, 1, 720],
  [1000, 2.5, 1800],
  [200, 1, 180],
  [500, 1, 436],
])("a container %i wide at zoom %d gives pages %i wide", (container, zoom, width) => {
  expect(pdfPageWidth(pdfBaseWidth(container), zoom)).toBe(width);
});

test("zoom steps of a quarter between a half and two and a half", () => {
  const steps: number[] = [];
  let zoom = 1;
  for (let step = 0; step < 7; step += 1) steps.push((zoom = steppedZoom(zoom, 1)));
  expect(steps).toEqual([1.25, 1.5, 1.75, 2, 2.25, 2.5, 2.5]);
  expect(zoomPercent(2.5)).toBe("250%");
  expect(steppedZoom(0.5, -1)).toBe(0.5);
  expect(steppedZoom(0.75, -1)).toBe(0.5);
});

test.each([
  ["Report", "Report.pdf"],
  ["Scan.PDF", "Scan.PDF"],
  ["notes.pdf.txt", "notes.pdf.txt.pdf"],
])("the title %j downloads as %j", (title, name) => {
  expect(pdfDownloadName(title)).toBe(name);
});

test("the tree cache keeps the six stored last; a store renews, a read does not", () => {
  const cache = createMarkdownTreeCache();
  const tree = (n: number) => ({ type: "root", children: [], data: { n } }) as unknown as MarkdownTree;
  for (let n = 1; n <= 6; n += 1) cache.set(`doc ${n}`, tree(n));
  expect(cache.get("doc 1")).toBeDefined();
  cache.set("doc 7", tree(7));
  expect(cache.get("doc 1")).toBeUndefined();
  cache.set("doc 2", tree(22));
  cache.set("doc 8", tree(8));
  expect(cache.get("doc 2")).toBeDefined();
  expect(cache.get("doc 3")).toBeUndefined();
  expect(cache.size).toBe(6);
});
