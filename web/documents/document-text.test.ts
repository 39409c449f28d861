import { utils, write } from "@e965/xlsx";
import { describe, expect, test } from "vitest";
import { csvRows, rowsToText } from "./csv-rows";
import { DOCUMENT_EXTENSIONS, documentKind, documentViewerMaxBytes } from "./document-kinds";
import { readDocumentText } from "./document-text";
import { decodeWordReferences, wordParagraphs, wordXmlParagraphs } from "./word-text";
import { TOO_LARGE_UNPACKED, checkedZip, readZipEntry } from "./zip-entries";
import { wordBody, wordFile, zipBomb } from "./zip-fixtures";

const utf8 = (text: string) => new TextEncoder().encode(text);

test("the thirteen extensions and the viewer's size limit on both platforms", () => {
  expect([...DOCUMENT_EXTENSIONS].sort()).toEqual(
    ["csv", "docx", "markdown", "md", "mdown", "mdx", "mkd", "ods", "pdf", "tsv", "xls", "xlsm", "xlsx"],
  );
  expect(DOCUMENT_EXTENSIONS.map((extension) => documentKind(extension.toUpperCase()))).not.toContain(undefined);
  expect(documentViewerMaxBytes).toEqual({ mac: 20_000_000, linux: 20_000_000 });
});

describe("csvRows", () => {
  test.each([
    ["comma", "a,b\n1,2", ","],
    ["tab", "a\tb\n1\t2", "\t"],
    ["vertical bar", "a|b\n1|2", "|"],
    ["semicolon", "a;b\n1;2", ";"],
    ["record separator", "a\x1eb\n1\x1e2", "\x1e"],
    ["unit separator", "a\x1fb\n1\x1f2", "\x1f"],
  ])("the %s is found as the delimiter", (_name, text) => {
    expect(csvRows(text)).toEqual([["a", "b"], ["1", "2"]]);
  });

  test("a text with no delimiter is read with commas, surrounding space trimmed and empty lines skipped", () => {
    expect(csvRows("\n\n  alone\n\nnext  \n\n")).toEqual([["alone"], ["next"]]);
  });

  test("quoted fields follow RFC 4180 and every cell stays a string", () => {
    expect(csvRows('name,note\n"Smith, J","said ""hi""\nthen left"\n007,1e3')).toEqual([
      ["name", "note"],
      ["Smith, J", 'said "hi"\nthen left'],
      ["007", "1e3"],
    ]);
  });

  test("the row limit reads at most that many rows", () => {
    const text = ["h1,h2", ...Array.from({ length: 150 }, (_, index) => `r${index + 1},x`)].join("\n");
    expect(csvRows(text, 101)).toHaveLength(101);
    expect(csvRows(text)).toHaveLength(151);
  });
});

test("rows to text join non-empty cells with spaces and drop empty rows", () => {
  expect(rowsToText([["a", "", "b"], ["", ""], ["c"]])).toBe("a b\nc");
  expect(rowsToText([["x".repeat(20_000)]])).toHaveLength(10_000);
});

describe("Word text", () => {
  test("runs of a paragraph join without spaces; properties do not start a paragraph; empty paragraphs go", () => {
    const xml = wordBody(
      '<w:p><w:pPr><w:pStyle w:val="Title"/></w:pPr><w:r><w:t>Hel</w:t></w:r><w:r><w:t xml:space="preserve">lo </w:t></w:r><w:r><w:t>world</w:t></w:r></w:p>' +
        "<w:p><w:r><w:t>  </w:t></w:r></w:p>" +
        '<w:p w:rsidR="00AB"><w:r><w:t>Second</w:t></w:r></w:p>',
    );
    expect(wordXmlParagraphs(xml)).toEqual(["Hello world", "Second"]);
  });

  test.each([
    ["&#x41;", "A"],
    ["&#X41;", "A"],
    ["&#65;", "A"],
    ["&amp;&lt;&gt;&quot;&apos;", "&<>\"'"],
    ["&AMP;", "&AMP;"],
    ["&Lt;", "&Lt;"],
    ["&nbsp;", "&nbsp;"],
    ["&#x110000;", "&#x110000;"],
  ])("the reference %s reads as %s", (written, read) => {
    expect(decodeWordReferences(written)).toBe(read);
  });

  test("a Word file's paragraphs come from word/document.xml only", () => {
    const file = wordFile(wordBody("<w:p><w:r><w:t>Body &amp; soul</w:t></w:r></w:p>"), {
      "word/header1.xml": wordBody("<w:p><w:r><w:t>Header</w:t></w:r></w:p>"),
    });
    expect(wordParagraphs(file)).toEqual(["Body & soul"]);
  });

  // Each of these, read with patterns that look ahead from every opening, takes time that grows
  // with the square of its length; read once from start to end they are over at once.
  test.each([
    ["a million paragraph openings and no closing", "<w:p>".repeat(1_000_000)],
    ["a paragraph of a million text-run openings and no closing", `<w:p>${"<w:t>".repeat(1_000_000)}</w:p>`],
    ["a paragraph of a million unfinished text-run tags", `<w:p>${"<w:t ".repeat(1_000_000)}</w:p>`],
  ])("%s reads as no paragraphs", (_case, body) => {
    expect(wordXmlParagraphs(wordBody(body))).toEqual([]);
  });

  test.each([
    ["a paragraph left open before a finished one", "<w:p><w:r><w:t>Open</w:t></w:r><w:p><w:r><w:t>Shut</w:t></w:r></w:p>", ["OpenShut"]],
    ["a text run left open before a finished one", "<w:p><w:t>Open<w:t>Shut</w:t></w:p>", ["Open<w:t>Shut"]],
    ["an element whose name begins with w:t", '<w:p><w:tab/><w:t>After</w:t><w:tbl w:x="1"><w:t a="b">More</w:t></w:tbl></w:p>', ["AfterMore"]],
    ["a run closed only after its paragraph", "<w:p><w:t>Cut</w:p><w:p><w:t>Next</w:t></w:p>", ["Next"]],
    ["a paragraph opening without its closing at the end", "<w:p><w:t>Kept</w:t></w:p><w:p><w:t>Lost</w:t>", ["Kept"]],
  ])("%s reads as the patterns read it", (_case, body, paragraphs) => {
    expect(wordXmlParagraphs(wordBody(body))).toEqual(paragraphs);
  });

  test("a zip without word/document.xml has no paragraphs; bytes that are not a zip fail", () => {
    expect(wordParagraphs(checkedZip(wordFile("x")).slice(0)).length).toBe(0);
    expect(() => wordParagraphs(utf8("not a zip at all, just some words"))).toThrow();
  });
});

// Each case unpacks 200 MB before the cap is met.
describe("zip bombs", { timeout: 120_000 }, () => {
  test("a Word file that unpacks past the cap is refused with a sentence", async () => {
    const bomb = zipBomb("word/document.xml", 210);
    expect(bomb.byteLength).toBeLessThan(1_000_000);
    await expect(readDocumentText("word", bomb)).rejects.toThrow(TOO_LARGE_UNPACKED);
  });

  test("a workbook that unpacks past the cap is refused before the reader opens it", async () => {
    await expect(readDocumentText("spreadsheet", zipBomb("xl/worksheets/sheet1.xml", 210))).rejects.toThrow(TOO_LARGE_UNPACKED);
  });

  test("the same archive within a higher cap unpacks in full", () => {
    expect(readZipEntry(zipBomb("a.xml", 3), "a.xml")?.byteLength).toBe(3 << 20);
    expect(() => readZipEntry(zipBomb("a.xml", 3), "a.xml", 2 << 20)).toThrow(TOO_LARGE_UNPACKED);
  });
});

describe("readDocumentText", () => {
  test("Markdown is decoded as UTF-8 without its byte-order mark, bad bytes replaced, cut to 50,000", async () => {
    const bytes = new Uint8Array([0xef, 0xbb, 0xbf, ...utf8("# Hi "), 0xff, ...utf8("x".repeat(60_000))]);
    const text = await readDocumentText("markdown", bytes);
    expect(text?.startsWith("# Hi \ufffdx")).toBe(true);
    expect(text).toHaveLength(50_000);
  });

  test("a CSV of 150 data rows gives the header and the first 100 data rows", async () => {
    const text = ["name,n", ...Array.from({ length: 150 }, (_, index) => `row${index + 1},${index + 1}`)].join("\n");
    const lines = (await readDocumentText("csv", utf8(text)))!.split("\n");
    expect(lines).toHaveLength(101);
    expect(lines[0]).toBe("name n");
    expect(lines.at(-1)).toBe("row100 100");
  });

  test("a workbook's text begins with one line per sheet before any data row", async () => {
    const book = utils.book_new();
    utils.book_append_sheet(book, utils.aoa_to_sheet([["City", "Pop"], ["Oslo", 709000], [], ["Bergen", 291000]]), "Towns");
    utils.book_append_sheet(book, utils.aoa_to_sheet([["Year", "Rain"], [2024, 1.5]]), "Weather");
    const bytes = new Uint8Array(write(book, { type: "array", bookType: "xlsx" }) as ArrayBuffer);
    expect(await readDocumentText("spreadsheet", bytes)).toBe(
      ["Towns: City Pop", "Weather: Year Rain", "Oslo 709000\nBergen 291000", "2024 1.5"].join("\n"),
    );
    const { spreadsheetSheets } = await import("./spreadsheet-sheets");
    expect(spreadsheetSheets(bytes, 1).map((sheet) => sheet.rows.length)).toEqual([2, 2]);
    expect(spreadsheetSheets(bytes)[0]).toEqual({ name: "Towns", rows: [["City", "Pop"], ["Oslo", "709000"], ["Bergen", "291000"]] });
  });

  test("a pdf and a file of no kind give no text", async () => {
    expect(await readDocumentText("pdf", utf8("%PDF-1.4"))).toBeUndefined();
    expect(await readDocumentText(undefined, utf8("x"))).toBeUndefined();
  });
});
