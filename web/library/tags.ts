// Tag names: the display form shown and stored as the tag's name, and the key that identifies the tag.
import { MAX_TAG_NAME_LENGTH } from "./item-kinds";

/** Trimmed, white-space runs made one space, cut to 120 UTF-16 code units, trimmed again. */
export function tagDisplayName(name: string): string {
  return name.trim().replace(/\s+/g, " ").slice(0, MAX_TAG_NAME_LENGTH).trimEnd();
}

/** The display form lower-cased by the system locale; an empty key means no tag. */
export function tagKey(name: string): string {
  return tagDisplayName(name).toLocaleLowerCase();
}
