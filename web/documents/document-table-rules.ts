// The rules of the document table: geometry, column letters and widths, the file's own index
// column, number and id cells, the find filter and the summary line.
import type { Table, TableRow } from "./csv-rows";

export const TABLE_ROW_HEIGHT = 32;
export const LETTER_ROW_HEIGHT = 26;
export const HEADER_ROW_HEIGHT = 40;
export const ROW_NUMBER_WIDTH = 56;
export const COLUMN_MIN_WIDTH = 72;
export const COLUMN_MAX_WIDTH = 320;
export const WIDTH_SAMPLE_ROWS = 200;
export const TABLE_OVERSCAN = 8;

/** A, B … Z, AA, AB …: bijective base 26, counting columns from 1. */
export function columnLetters(column: number): string {
  let letters = "";
  for (let n = column; n > 0; n = Math.floor((n - 1) / 26)) letters = String.fromCharCode(65 + ((n - 1) % 26)) + letters;
  return letters;
}

export function columnWidth(longest: number): number {
  return Math.min(COLUMN_MAX_WIDTH, Math.max(COLUMN_MIN_WIDTH, 7.4 * longest + 30));
}

/** One width per header column, from the header and the first 200 body rows. */
export function columnWidths(header: TableRow, body: readonly TableRow[]): number[] {
  const sample = body.slice(0, WIDTH_SAMPLE_ROWS);
  return header.map((cell, column) => {
    let longest = cell.length;
    for (const row of sample) longest = Math.max(longest, row[column]?.length ?? 0);
    return columnWidth(longest);
  });
}

const INDEX_HEADER = /^(#|index|no\.?|row(?:\s+(?:no\.?|number))?)$/i;
const NUMBER_CELL = /^-?[\d,]*\.?\d+%?$/;
const ID_HEADER = /(?:^|\s)id$/i;

/** Whether the file brings its own row numbers in its first column. */
export function hasOwnIndex(header: TableRow): boolean {
  return INDEX_HEADER.test((header[0] ?? "").trim());
}

export function isNumberCell(text: string): boolean {
  return NUMBER_CELL.test(text.trim());
}

export function isIdHeader(text: string): boolean {
  return ID_HEADER.test(text);
}

export function filterWords(find: string): string[] {
  return find.trim().toLowerCase().split(/\s+/).filter(Boolean);
}

/** The positions in the body of the rows that contain every word. */
export function matchingRows(body: readonly TableRow[], words: readonly string[]): number[] {
  const shown: number[] = [];
  for (let index = 0; index < body.length; index += 1) {
    if (words.length === 0) shown.push(index);
    else {
      const text = body[index]!.join(" ").toLowerCase();
      if (words.every((word) => text.includes(word))) shown.push(index);
    }
  }
  return shown;
}

function counted(count: number, word: string, format: (value: number) => string): string {
  return `${format(count)} ${word}${count === 1 ? "" : "s"}`;
}

/** "1,000 rows" or, filtered, "2 of 1,000 rows"; and "3 columns". */
export function summaryCounts(
  rows: number,
  shown: number | undefined,
  columns: number,
  format: (value: number) => string = (value) => value.toLocaleString(),
): { rows: string; columns: string } {
  return {
    rows: shown === undefined ? counted(rows, "row", format) : `${format(shown)} of ${counted(rows, "row", format)}`,
    columns: counted(columns, "column", format),
  };
}

export function splitTable(rows: Table): { header: TableRow; body: Table } {
  return { header: rows[0] ?? [], body: rows.slice(1) };
}
