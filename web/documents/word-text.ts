// The words of a Word file: the paragraphs of word/document.xml read with two patterns, runs
// joined without separators, and the few character references Word writes decoded.
import { readZipEntry } from "./zip-entries";

const PARAGRAPH = /<w:p[\s>][\s\S]*?<\/w:p>/g;
const TEXT_RUN = /<w:t(?:\s[^>]*)?>([\s\S]*?)<\/w:t>/g;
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

/** The non-empty paragraphs of a document.xml text. */
export function wordXmlParagraphs(xml: string): string[] {
  const paragraphs: string[] = [];
  for (const [paragraph] of xml.matchAll(PARAGRAPH)) {
    let text = "";
    for (const run of paragraph.matchAll(TEXT_RUN)) text += decodeWordReferences(run[1]!);
    text = text.trim();
    if (text) paragraphs.push(text);
  }
  return paragraphs;
}

/** The paragraphs of a Word file; none when it has no document.xml. */
export function wordParagraphs(bytes: Uint8Array): string[] {
  const entry = readZipEntry(bytes, "word/document.xml");
  if (!entry) return [];
  return wordXmlParagraphs(new TextDecoder("utf-8", { fatal: true }).decode(entry));
}
