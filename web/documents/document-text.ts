// The plain text of a document for search and AI use, by kind, within the reader's limits.
import type { DocumentKind } from "./document-kinds";
import { csvRows, rowsToText } from "./csv-rows";
import { wordParagraphs } from "./word-text";

export const DOCUMENT_TEXT_LIMIT = 50_000;
export const TABLE_TEXT_LIMIT = 10_000;
export const CSV_TEXT_ROWS = 101;
export const SPREADSHEET_TEXT_ROWS = 100;

function utf8(bytes: Uint8Array): string {
  return new TextDecoder("utf-8").decode(bytes);
}

/** The words of a document of kind markdown, word, csv or spreadsheet; nothing for pdf or no kind. */
export async function readDocumentText(kind: DocumentKind | undefined, bytes: Uint8Array): Promise<string | undefined> {
  switch (kind) {
    case "markdown":
      return utf8(bytes).slice(0, DOCUMENT_TEXT_LIMIT);
    case "word":
      return wordParagraphs(bytes).join("\n").slice(0, DOCUMENT_TEXT_LIMIT);
    case "csv":
      return rowsToText(csvRows(utf8(bytes), CSV_TEXT_ROWS), TABLE_TEXT_LIMIT);
    case "spreadsheet": {
      const { spreadsheetSheets } = await import("./spreadsheet-sheets");
      const sheets = spreadsheetSheets(bytes, SPREADSHEET_TEXT_ROWS);
      const pieces = [
        ...sheets.map((sheet) => `${sheet.name}: ${(sheet.rows[0] ?? []).join(" ")}`),
        ...sheets.map((sheet) => rowsToText(sheet.rows.slice(1), TABLE_TEXT_LIMIT)),
      ];
      return pieces.join("\n").slice(0, TABLE_TEXT_LIMIT);
    }
    default:
      return undefined;
  }
}
