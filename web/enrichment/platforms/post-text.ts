// Texts read from platform pages: entity-decoded, whitespace-collapsed and trimmed; a post's
// title from its text; the long date written on LinkedIn and TikTok posts.
import dayjs from "dayjs";
import { decodeHTML } from "entities";

// The page reader already decodes markup once; platform texts are decoded a second time, so a
// caption written "&amp;amp;" in the page ends as "&".
export function decodedText(value: string | null | undefined): string | undefined {
  if (value === null || value === undefined) return undefined;
  const text = decodeHTML(value).replace(/\s+/g, " ").trim();
  return text === "" ? undefined : text;
}

const TITLE_LENGTH = 120;

export function titleFromText(text: string, author: string): string {
  const firstLine = (text.split(/\r?\n/)[0] ?? "").trim().slice(0, TITLE_LENGTH);
  return firstLine === "" ? `Post by ${author}` : firstLine;
}

// "March 5, 2024" in local time; none for a value that is not a time.
export function longDate(value: string | number | Date | undefined): string | undefined {
  if (value === undefined) return undefined;
  const time = dayjs(value);
  return time.isValid() ? time.format("MMMM D, YYYY") : undefined;
}
