// Tag names: the display form shown and stored as the tag's name, and the key that identifies the tag.
import { MAX_TAG_NAME_LENGTH } from "./item-kinds";
import { cutToCodeUnits } from "./item-titles";

/**
 * Trimmed, white-space runs made one space, cut to 120 UTF-16 code units (119 when the 120th
 * starts a surrogate pair, which is never split), trimmed again.
 */
export function tagDisplayName(name: string): string {
  return cutToCodeUnits(name.trim().replace(/\s+/g, " "), MAX_TAG_NAME_LENGTH).trimEnd();
}

/** The display form lower-cased by the system locale; an empty key means no tag. */
export function tagKey(name: string): string {
  return tagDisplayName(name).toLocaleLowerCase();
}
