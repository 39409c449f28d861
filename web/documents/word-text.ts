// The words of a Word file: the paragraphs of word/document.xml, runs joined without
// separators, and the few character references Word writes decoded. The text is read once from
// start to end: a paragraph or run is an opening up to the nearest closing after it, and once
// no closing follows, no later opening can be finished either, so the reading stops there.
import { readZipEntry } from "./zip-entries";

const PARAGRAPH_OPEN = "<w:p";
const PARAGRAPH_CLOSE = "</w:p>";
const RUN_OPEN = "<w:t";
const RUN_CLOSE = "</w:t>";
const REFERENCE = /&(?:#x([0-9a-f]+)|#(\d+)|([a-z]+));/gi;
const NAMED: Readonly<Record<string, string>> = { amp: "&", lt: "<", gt: ">", quot: '"', apos: "'" };

function codePoint(value: number, written: string): string {
  return value <= 0x10ffff ? String.fromCodePoint(value) : written;
}

/** Named references only in lower case; decimal and hexadecimal ones in any case. */
export function decodeWordReferences(text: string): string {
  return text.replace(REFERENCE, (written, hex: string | undefined, decimal: string | undefined, name: string | undefined) => {
    if (hex !== undefined) return codePoint(parseInt(hex, 16), written);
    if (decimal !== undefined) return codePoint(parseInt(decimal, 10), written);
    return Object.hasOwn(NAMED, name!) ? NAMED[name!]! : written;
  });
}

// White space as the page's patterns count it (\s).
const SPACE = /\s/;

/** Where the next `<name` followed by white space or ">" starts at or after `from`; -1 when none. */
function nextOpening(xml: string, opening: string, from: number, end: number): number {
  for (let at = xml.indexOf(opening, from); at >= 0 && at < end; at = xml.indexOf(opening, at + 1)) {
    const next = xml.charAt(at + opening.length);
    if (next === ">" || (next !== "" && SPACE.test(next))) return at;
  }
  return -1;
}

/** The text runs of the paragraph between `start` and `end`, concatenated. */
function paragraphText(xml: string, start: number, end: number): string {
  let text = "";
  let at = start;
  for (;;) {
    const open = nextOpening(xml, RUN_OPEN, at, end);
    if (open < 0) return text;
    // The tag ends at the first ">" after its name: right there, or after its attributes.
    const tagEnd = xml.indexOf(">", open + RUN_OPEN.length);
    if (tagEnd < 0 || tagEnd >= end) return text;
    const close = xml.indexOf(RUN_CLOSE, tagEnd + 1);
    if (close < 0 || close + RUN_CLOSE.length > end) return text;
    text += decodeWordReferences(xml.slice(tagEnd + 1, close));
    at = close + RUN_CLOSE.length;
  }
}

/** The non-empty paragraphs of a document.xml text. */
export function wordXmlParagraphs(xml: string): string[] {
  const paragraphs: string[] = [];
  let at = 0;
  for (;;) {
    const start = nextOpening(xml, PARAGRAPH_OPEN, at, xml.length);
    if (start < 0) break;
    const close = xml.indexOf(PARAGRAPH_CLOSE, start + PARAGRAPH_OPEN.length + 1);
    if (close < 0) break;
    const end = close + PARAGRAPH_CLOSE.length;
    const text = paragraphText(xml, start, end).trim();
    if (text) paragraphs.push(text);
    at = end;
  }
  return paragraphs;
}

/** The paragraphs of a Word file; none when it has no document.xml. */
export function wordParagraphs(bytes: Uint8Array): string[] {
  const entry = readZipEntry(bytes, "word/document.xml");
  if (!entry) return [];
  return wordXmlParagraphs(new TextDecoder("utf-8", { fatal: true }).decode(entry));
}
