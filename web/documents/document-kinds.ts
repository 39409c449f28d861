// Document kinds by extension, the labels shown for a document, and the opening of a Markdown
// file that its card shows.
import { withoutFrontMatter } from "../library/display/front-matter";

export type DocumentKind = "pdf" | "markdown" | "csv" | "word" | "spreadsheet";

const KIND_BY_EXTENSION: Readonly<Record<string, DocumentKind>> = {
  pdf: "pdf",
  md: "markdown",
  markdown: "markdown",
  mdown: "markdown",
  mkd: "markdown",
  mdx: "markdown",
  csv: "csv",
  tsv: "csv",
  docx: "word",
  xlsx: "spreadsheet",
  xlsm: "spreadsheet",
  xls: "spreadsheet",
  ods: "spreadsheet",
};

export const DOCUMENT_EXTENSIONS: readonly string[] = Object.keys(KIND_BY_EXTENSION);

/** The largest item size in bytes that the in-app viewer opens, per platform. */
export const documentViewerMaxBytes = { mac: 20_000_000, linux: 20_000_000 } as const;
export const DOCUMENT_VIEWER_MAX_BYTES: number = documentViewerMaxBytes.linux;

const KIND_LABELS: Readonly<Record<DocumentKind, string>> = {
  pdf: "PDF",
  markdown: "Markdown",
  csv: "CSV",
  word: "Word",
  spreadsheet: "Spreadsheet",
};

export function documentKind(extension: string): DocumentKind | undefined {
  return KIND_BY_EXTENSION[extension.toLowerCase()];
}

export function documentFormatLabel(extension: string): string {
  if (!extension) return "Document";
  const kind = documentKind(extension);
  if (kind && kind !== "csv") return KIND_LABELS[kind];
  return extension.toUpperCase();
}

export function pageCountLabel(pages: number): string {
  return pages === 1 ? "1 page" : `${pages} pages`;
}

const EXCERPT_LENGTH = 900;

export function markdownExcerpt(markdown: string): string {
  const text = withoutFrontMatter(markdown)
    .replace(/^([ \t]*>[ \t]*)\[![\w]+\][ \t]*$/gm, "$1")
    .replace(/\[\^[^\]\s]+\](?!:)/g, "")
    .replace(/^\s+/, "");
  if (text.length <= EXCERPT_LENGTH) return text;
  const lineFeed = text.lastIndexOf("\n", EXCERPT_LENGTH);
  return lineFeed > 0 ? text.slice(0, lineFeed) : text.slice(0, EXCERPT_LENGTH);
}
