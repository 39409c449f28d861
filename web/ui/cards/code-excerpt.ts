// The lines of a snippet that a card shows: the first lines and the last two around a gap row
// when the snippet is longer than the limit, with diff marks.

export type ExcerptRow =
  | { type: "line"; number: number; text: string; change?: "added" | "removed" }
  | { type: "gap"; label: string; range: string; first: number; last: number };

export const DEFAULT_EXCERPT_LINES = 8;

function lineLimit(requested: number | undefined): number {
  if (requested === undefined || !Number.isFinite(requested)) return DEFAULT_EXCERPT_LINES;
  return Math.min(24, Math.max(4, Math.floor(requested)));
}

export function snippetLines(code: string): string[] {
  const normalised = code.replace(/\r\n?/g, "\n");
  const withoutLast = normalised.endsWith("\n") ? normalised.slice(0, -1) : normalised;
  return withoutLast.split("\n");
}

function lineRow(text: string, index: number, diff: boolean): ExcerptRow {
  const row: ExcerptRow = { type: "line", number: index + 1, text };
  if (diff && text.startsWith("+") && !text.startsWith("+++")) row.change = "added";
  else if (diff && text.startsWith("-") && !text.startsWith("---")) row.change = "removed";
  return row;
}

export function codeExcerpt(code: string, options: { lines?: number; diff?: boolean } = {}): ExcerptRow[] {
  const lines = snippetLines(code);
  const limit = lineLimit(options.lines);
  const diff = options.diff ?? false;
  if (lines.length <= limit) return lines.map((text, index) => lineRow(text, index, diff));
  const head = limit - 2;
  const first = head + 1;
  const last = lines.length - 2;
  const hidden = last - first + 1;
  return [
    ...lines.slice(0, head).map((text, index) => lineRow(text, index, diff)),
    { type: "gap", label: hidden === 1 ? "1 line omitted" : `${hidden} lines omitted`, range: `${first}–${last}`, first, last },
    ...lines.slice(lines.length - 2).map((text, index) => lineRow(text, lines.length - 2 + index, diff)),
  ];
}

export function isDiffLanguage(language: string | undefined): boolean {
  return language !== undefined && /^(diff|patch)$/i.test(language.trim());
}
