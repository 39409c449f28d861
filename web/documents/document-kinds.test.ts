import { expect, test } from "vitest";
import { documentFormatLabel, documentKind, markdownExcerpt, pageCountLabel } from "./document-kinds";

test.each([
  ["MD", "markdown"],
  ["md", "markdown"],
  ["mdx", "markdown"],
  ["tsv", "csv"],
  ["docx", "word"],
  ["ods", "spreadsheet"],
  ["txt", undefined],
  ["", undefined],
])("documentKind(%s) is %s", (extension, kind) => {
  expect(documentKind(extension)).toBe(kind);
});

test.each([
  ["csv", "CSV"],
  ["tsv", "TSV"],
  ["docx", "Word"],
  ["key", "KEY"],
  ["pages", "PAGES"],
  ["PDF", "PDF"],
  ["", "Document"],
])("documentFormatLabel(%s) is %s", (extension, label) => {
  expect(documentFormatLabel(extension)).toBe(label);
});

test("page counts and Markdown excerpts", () => {
  expect(pageCountLabel(1)).toBe("1 page");
  expect(pageCountLabel(0)).toBe("0 pages");
  const long = `${"a".repeat(850)}\n${"b".repeat(1149)}`;
  expect(markdownExcerpt(long)).toHaveLength(850);
  expect(markdownExcerpt("x".repeat(2000))).toHaveLength(900);
  expect(markdownExcerpt("---\ntitle: A\n---\n\n  > [!NOTE]  \n> Hi[^1] there\n\n[^1]: foot")).toBe("> \n> Hi there\n\n[^1]: foot");
});
