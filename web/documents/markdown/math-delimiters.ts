// LaTeX-style math delimiters turned into the double dollar signs the math extension reads:
// "\[ … \]" alone on its line becomes display math, anywhere else inline math, and "\( … \)"
// becomes inline math. Fenced blocks and inline code spans are left as written.

const CODE_PIECE = /```[\s\S]*?```|`[^`\n]+`/g;
const DISPLAY_BRACKETS = /\\\[([\s\S]+?)\\\]/g;
const INLINE_PARENS = /\\\(([\s\S]+?)\\\)/g;

function lineBefore(text: string, offset: number): string {
  const start = text.lastIndexOf("\n", offset - 1) + 1;
  return text.slice(start, offset);
}

function lineAfter(text: string, offset: number): string {
  const end = text.indexOf("\n", offset);
  return text.slice(offset, end === -1 ? text.length : end);
}

function normalisePiece(piece: string): string {
  const brackets = piece.replace(DISPLAY_BRACKETS, (whole: string, content: string, offset: number) => {
    const standsAlone = lineBefore(piece, offset).trim() === "" && lineAfter(piece, offset + whole.length).trim() === "";
    return standsAlone ? `\n$$\n${content.trim()}\n$$\n` : `$$${content.trim()}$$`;
  });
  return brackets.replace(INLINE_PARENS, (_whole: string, content: string) => `$$${content.trim()}$$`);
}

export function normalizeMathDelimiters(text: string): string {
  let result = "";
  let cursor = 0;
  for (const match of text.matchAll(CODE_PIECE)) {
    result += normalisePiece(text.slice(cursor, match.index)) + match[0];
    cursor = match.index + match[0].length;
  }
  return result + normalisePiece(text.slice(cursor));
}
