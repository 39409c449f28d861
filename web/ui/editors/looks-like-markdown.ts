// Whether pasted plain text reads as Markdown: a block marker at the start of a line (after at most
// three spaces), or bold text or a written link anywhere.

const BLOCK_MARKER = new RegExp(
  [
    "^ {0,3}#{1,6} ", // heading
    "^ {0,3}[-*+] (?:\\[[ xX]\\] )?", // bullet, optionally a task box
    "^ {0,3}> ", // quote
    "^ {0,3}\\d+[.)] ", // ordered list
    "^ {0,3}(?:```|~~~)", // code fence
  ].join("|"),
  "m",
);
const BOLD = /\*\*[^\n]+?\*\*|__[^\n]+?__/;
const LINK = /\[[^\]\n]*\]\([^)\n]*\)/;

export function looksLikeMarkdown(text: string): boolean {
  return BLOCK_MARKER.test(text) || BOLD.test(text) || LINK.test(text);
}
