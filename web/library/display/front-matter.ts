// A Markdown document's leading YAML block: taking it off the text, and reading it into pairs of
// key and display text. The block is outside input: its size and its aliases are limited.
import { isMap, isScalar, parseDocument, type Node as YamlNode } from "yaml";

const FRONT_MATTER_BLOCK = /^---\r?\n(?:[\s\S]*?\r?\n)?---(?:\r?\n|$)/;

export function withoutFrontMatter(text: string): string {
  return text.replace(FRONT_MATTER_BLOCK, "");
}

export interface FrontMatterPair {
  key: string;
  value: string;
}

export const UNREADABLE_FRONT_MATTER_KEY = "Front matter";
/** Longer front matter is not read as YAML. */
export const MAX_FRONT_MATTER_LENGTH = 64_000;
/** Alias expansions allowed when the values are built. */
export const MAX_FRONT_MATTER_ALIASES = 50;

function displayText(value: unknown): string {
  if (value === null || value === undefined) return "";
  if (Array.isArray(value)) return value.map(displayText).join(", ");
  if (value instanceof Date) return Number.isNaN(value.getTime()) ? String(value) : value.toISOString().slice(0, 10);
  if (value instanceof Map) return JSON.stringify(Object.fromEntries(value));
  if (typeof value === "object") return JSON.stringify(value);
  return String(value);
}

export function frontMatterPairs(text: string): FrontMatterPair[] {
  const unreadable = [{ key: UNREADABLE_FRONT_MATTER_KEY, value: text }];
  if (text.length > MAX_FRONT_MATTER_LENGTH) return unreadable;
  try {
    const document = parseDocument(text, { customTags: ["timestamp"], uniqueKeys: false, prettyErrors: false });
    if (document.errors.length > 0) return unreadable;
    const contents = document.contents;
    if (!isMap(contents)) return [];
    const options = { maxAliasCount: MAX_FRONT_MATTER_ALIASES };
    return contents.items.map((pair) => {
      const keyNode = pair.key as YamlNode | null;
      const key = isScalar(keyNode) ? String(keyNode.value) : displayText(keyNode?.toJS(document, options));
      const valueNode = pair.value as YamlNode | null;
      return { key, value: displayText(valueNode?.toJS(document, options) ?? null) };
    });
  } catch {
    return unreadable;
  }
}
