import { expect, test } from "vitest";
import { exportFileName } from "./export-file-name";

test.each([
  ["Trip: day 1.pdf", "files/original.pdf", "Trip day 1.pdf"],
  ["", "files/original.pdf", "Quarn file.pdf"],
  ["   ", "files/original", "Quarn file"],
  ["Holiday", "files/original.JPEG", "Holiday.jpeg"],
  ["Report.PDF", "files/original.pdf", "Report.pdf"],
  ["Report.pdf  ", "files/original.pdf", "Report.pdf"],
  ['a\\b/c:d*e?f"g<h>i|j', "x.txt", "a b c d e f g h i j.txt"],
  ["line\none\ttab\u0007bell\u0085", "x.txt", "line one tab bell.txt"],
  ["...hidden", "x.md", "hidden.md"],
  ["Notes", "archive.tar.gz", "Notes.gz"],
  ["Notes", "files/original.verylongext", "Notes"],
  ["Notes", "files/original.abc-d", "Notes"],
  ["Quote by Ann", "picture.png", "Quote by Ann.png"],
  [".pdf", "files/original.pdf", "pdf.pdf"],
])("%j with the source %j gives %j", (title, source, name) => {
  expect(exportFileName(title, source)).toBe(name);
});

test("names keep at most 120 code points, cut without splitting a character", () => {
  const title = `${"a".repeat(118)}😀😀😀`;
  expect(exportFileName(title, "x.png")).toBe(`${"a".repeat(118)}😀😀.png`);
  expect(exportFileName(`${"b".repeat(119)} c`, "x")).toBe("b".repeat(119));
});
