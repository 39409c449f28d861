// Titles drawn from an item's text: a note's title from its Markdown, and the first words of a
// transcript.

export const UNTITLED_NOTE = "Untitled note";
const MAX_TITLE_LENGTH = 80;

/**
 * The first `length` UTF-16 code units of the text, one fewer when the cut would leave the
 * first half of a surrogate pair alone at the end.
 */
export function cutToCodeUnits(text: string, length: number): string {
  if (text.length <= length) return text;
  const last = text.charCodeAt(length - 1);
  const end = last >= 0xd800 && last <= 0xdbff ? length - 1 : length;
  return text.slice(0, end);
}

const FENCE = /^(```|~~~)/;
const THEMATIC_BREAK = /^([-*_])(?:\s*\1){2,}$/;
const BLOCK_MARKERS = [
  /^#{1,6}(?:\s+|$)/, // heading
  /^>\s*/, // quote
  /^[-*+]\s+(?:\[[ xX]\](?:\s+|$))?/, // bullet, optionally with a task box
  /^[-*+]$/, // bullet alone on its line
  /^\d+[.)](?:\s+|$)/, // ordered list
];
const IMAGE = /!\[([^\]]*)\]\([^)]*\)/g;
const LINK = /\[([^\]]*)\]\([^)]*\)/g;
const EMPHASIS = /(\*\*|__|~~|\*|_|`)(.+?)\1/g;

function withoutBlockMarker(line: string): string {
  for (const marker of BLOCK_MARKERS) {
    const match = marker.exec(line);
    if (match) return line.slice(match[0].length);
  }
  return line;
}

function plainLineText(line: string): string {
  return withoutBlockMarker(line)
    .replace(IMAGE, "$1")
    .replace(LINK, "$1")
    .replace(EMPHASIS, "$2")
    .replace(/\s+/g, " ")
    .trim();
}

/** The first line of prose in a note's Markdown, at most 80 code units, or "Untitled note". */
export function noteTitle(text: string): string {
  let inFence = false;
  for (const rawLine of text.replaceAll("&nbsp;", "\u00a0").split("\n")) {
    const line = rawLine.trim();
    if (FENCE.test(line)) {
      inFence = !inFence;
      continue;
    }
    if (inFence || line === "" || THEMATIC_BREAK.test(line)) continue;
    const title = plainLineText(line);
    if (title === "") continue;
    if (title.length <= MAX_TITLE_LENGTH) return title;
    return `${cutToCodeUnits(title, MAX_TITLE_LENGTH - 1).trimEnd()}…`;
  }
  return UNTITLED_NOTE;
}

const TITLE_WORDS = 7;
const TRAILING_PUNCTUATION = /[\s.,;:!?…–—-]+$/;

/** The first seven words joined by single spaces ("…" after them when there are more), or nothing. */
export function wordsTitle(text: string): string | undefined {
  const words = text.split(/\s+/).filter((word) => word !== "");
  if (words.length === 0) return undefined;
  if (words.length <= TITLE_WORDS) return words.join(" ");
  return `${words.slice(0, TITLE_WORDS).join(" ").replace(TRAILING_PUNCTUATION, "")}…`;
}
