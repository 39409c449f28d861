// CSV and TSV text read into rows of cell strings, the delimiter guessed from the text.
import Papa from "papaparse";

export type TableRow = string[];
export type Table = TableRow[];

const DELIMITERS = [",", "\t", "|", ";", "\x1e", "\x1f"];

/** The rows of a CSV or TSV text, empty lines skipped, at most `limit` rows when given. */
export function csvRows(text: string, limit?: number): Table {
  const trimmed = text.trim();
  if (!trimmed) return [];
  const parsed = Papa.parse<string[]>(trimmed, {
    delimitersToGuess: DELIMITERS,
    skipEmptyLines: true,
    dynamicTyping: false,
    header: false,
    ...(limit !== undefined ? { preview: limit } : {}),
  });
  return parsed.data.map((row) => row.map((cell) => String(cell ?? "")));
}

/** Non-empty cells joined by spaces, empty rows dropped, rows joined by line feeds, cut to the limit. */
export function rowsToText(rows: readonly TableRow[], limit = 10_000): string {
  return rows
    .map((row) => row.filter((cell) => cell !== "").join(" "))
    .filter((line) => line !== "")
    .join("\n")
    .slice(0, limit);
}
