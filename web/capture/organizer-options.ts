// The organizer's options for a query: matching collections then tags, ranked, at most five,
// then the options to create one.
import { tagKey as normalizedTagName } from "../library/record/tags";
import type { OrganizerOption, OrganizerTarget } from "./panel-protocol";

export const ORGANIZER_LIMIT = 5;

export function comparisonForm(name: string): string {
  return name.trim().replace(/\s+/g, " ").toLocaleLowerCase();
}

function rank(name: string, query: string): number | undefined {
  if (query === "") return 2;
  const form = comparisonForm(name);
  if (form === query) return 0;
  if (form.startsWith(query)) return 1;
  if (form.includes(query)) return 2;
  return undefined;
}

function ranked<T extends { name: string; count?: number }>(list: readonly T[], query: string): T[] {
  return list
    .map((entry, order) => ({ entry, order, rank: rank(entry.name, query) }))
    .filter((r): r is { entry: T; order: number; rank: number } => r.rank !== undefined)
    .sort((a, b) => a.rank - b.rank || (b.entry.count ?? 0) - (a.entry.count ?? 0) || a.order - b.order)
    .map((r) => r.entry);
}

export function sameTarget(a: OrganizerTarget, b: OrganizerTarget): boolean {
  if (a.kind === "collection" && b.kind === "collection") return a.id === b.id;
  if (a.kind === "tag" && b.kind === "tag") return normalizedTagName(a.name) === normalizedTagName(b.name);
  return false;
}

export function organizerOptions(
  rawQuery: string,
  collections: readonly { id: string; name: string; count?: number }[],
  tags: readonly { name: string; count?: number }[],
  applied: readonly OrganizerTarget[],
): OrganizerOption[] {
  let query = rawQuery.trim();
  const tagsOnly = query.startsWith("#");
  if (tagsOnly) query = query.slice(1).trim();
  const compared = comparisonForm(query);
  const appliedIds = new Set(applied.filter((t) => t.kind === "collection").map((t) => (t as { id: string }).id));
  const appliedTags = new Set(applied.filter((t) => t.kind === "tag").map((t) => normalizedTagName(t.name)));

  const collectionOptions: OrganizerOption[] = tagsOnly
    ? []
    : ranked(
        collections.filter((c) => !appliedIds.has(c.id)),
        compared,
      ).map((c) => withCount({ type: "collection", id: c.id, name: c.name }, c.count));
  const tagOptions: OrganizerOption[] = ranked(
    tags.filter((t) => !appliedTags.has(normalizedTagName(t.name))),
    compared,
  ).map((t) => withCount({ type: "tag", name: t.name }, t.count));

  const options = [...collectionOptions, ...tagOptions].slice(0, ORGANIZER_LIMIT);
  if (query !== "") {
    if (!tagsOnly && !collections.some((c) => comparisonForm(c.name) === compared))
      options.push({ type: "create-collection", name: query });
    const tagName = normalizedTagName(query);
    if (!tags.some((t) => normalizedTagName(t.name) === tagName)) options.push({ type: "create-tag", name: tagName });
  }
  return options;
}

function withCount<T extends OrganizerOption>(option: T, count: number | undefined): T {
  return count === undefined ? option : { ...option, count };
}
