// The tag field: what the typed text becomes, the suggestions it offers and what Enter adds.

/** Trimmed, inner white space collapsed, one leading "#" dropped. */
export function typedTagName(text: string): string {
  return text.trim().replace(/\s+/g, " ").replace(/^#/, "").trim();
}

export const TAG_SUGGESTION_LIMIT = 6;

export interface TagFieldOptions {
  suggestions: string[];
  /** The name offered as "Create “<name>”", when one is. */
  create: string | null;
}

export function tagFieldOptions(typed: string, libraryTags: readonly string[], itemTags: readonly string[]): TagFieldOptions {
  const name = typedTagName(typed);
  const lower = name.toLowerCase();
  const onItem = new Set(itemTags.map((tag) => tag.toLowerCase()));
  const suggestions = libraryTags
    .filter((tag) => !onItem.has(tag.toLowerCase()) && tag.toLowerCase().includes(lower))
    .slice(0, TAG_SUGGESTION_LIMIT);
  const exists = onItem.has(lower) || libraryTags.some((tag) => tag.toLowerCase() === lower);
  return { suggestions, create: name !== "" && !exists ? name : null };
}

/** What Enter adds: the first suggestion when there is one and nothing to create, else the new tag. */
export function tagToAddOnEnter(options: TagFieldOptions): string | null {
  if (options.suggestions.length > 0 && options.create === null) return options.suggestions[0];
  return options.create;
}

export function createTagLabel(name: string): string {
  return `Create “${name}”`;
}
