// The searchable picker's ranking: an exact or empty match 1, a prefix 0.8, a word prefix 0.6,
// a substring 0.4, anything else hidden.

export function pickerScore(name: string, typed: string): number {
  const query = typed.trim().toLowerCase();
  const text = name.toLowerCase();
  if (query === "" || text === query) return 1;
  if (text.startsWith(query)) return 0.8;
  if (text.split(/\s+/).some((word) => word.startsWith(query))) return 0.6;
  if (text.includes(query)) return 0.4;
  return 0;
}

/** Entries that match, best first; equal scores keep the given order. */
export function rankPickerEntries<T extends { name: string }>(entries: readonly T[], typed: string): T[] {
  return entries
    .map((entry, index) => ({ entry, index, score: pickerScore(entry.name, typed) }))
    .filter((ranked) => ranked.score > 0)
    .sort((a, b) => b.score - a.score || a.index - b.index)
    .map((ranked) => ranked.entry);
}

/** The name a "Create “<text>”" entry would make, when the typed text names no entry. */
export function pickerCreateName(entries: readonly { name: string }[], typed: string): string | undefined {
  const text = typed.trim();
  if (!text) return undefined;
  const lower = text.toLowerCase();
  return entries.some((entry) => entry.name.trim().toLowerCase() === lower) ? undefined : text;
}

/** The next active entry for a key press; wraps around. */
export function movePickerActive(active: number, count: number, step: 1 | -1): number {
  if (count === 0) return -1;
  return (active + step + count) % count;
}

/** Collections for the picker: the recently used first, in recent order, then the rest by activity, newest first. */
export function collectionPickerOrder<T extends { id: string }>(
  collections: readonly T[],
  recent: readonly string[],
  activity: Readonly<Record<string, number>>,
): T[] {
  const byId = new Map(collections.map((collection) => [collection.id, collection]));
  const first = recent.map((id) => byId.get(id)).filter((collection): collection is T => collection !== undefined);
  const listed = new Set(first.map((collection) => collection.id));
  const rest = collections
    .filter((collection) => !listed.has(collection.id))
    .sort((a, b) => (activity[b.id] ?? 0) - (activity[a.id] ?? 0));
  return [...first, ...rest];
}
