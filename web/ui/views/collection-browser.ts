// The collection browser's order, search and sections, and the texts of its cells.
import dayjs from "dayjs";
import type { CollectionOrder } from "./collection-settings";

const nameCollator = new Intl.Collator(undefined, { sensitivity: "base" });

export interface BrowserCollection {
  id: string;
  name: string;
}

export interface CollectionFacts {
  counts: Readonly<Record<string, number>>;
  activity: Readonly<Record<string, number>>;
}

export function sortCollections<T extends BrowserCollection>(collections: readonly T[], order: CollectionOrder, facts: CollectionFacts): T[] {
  const sorted = [...collections];
  if (order === "name") sorted.sort((a, b) => nameCollator.compare(a.name, b.name));
  else if (order === "size") sorted.sort((a, b) => (facts.counts[b.id] ?? 0) - (facts.counts[a.id] ?? 0));
  else sorted.sort((a, b) => (facts.activity[b.id] ?? 0) - (facts.activity[a.id] ?? 0));
  return sorted;
}

export interface CollectionSection<T> {
  title?: string;
  collections: T[];
}

export function collectionSections<T extends BrowserCollection>(sorted: readonly T[], words: string, pinned: readonly string[]): CollectionSection<T>[] {
  const typed = words.trim().toLocaleLowerCase();
  if (typed) return [{ collections: sorted.filter((collection) => collection.name.toLocaleLowerCase().includes(typed)) }];
  const byId = new Map(sorted.map((collection) => [collection.id, collection]));
  const pins = pinned.map((id) => byId.get(id)).filter((collection): collection is T => collection !== undefined);
  if (pins.length === 0) return [{ collections: [...sorted] }];
  const pinnedIds = new Set(pins.map((collection) => collection.id));
  return [
    { title: "Pinned", collections: pins },
    { title: "All collections", collections: sorted.filter((collection) => !pinnedIds.has(collection.id)) },
  ];
}

/** "today", "yesterday", "<n> days ago" within a week, else "MMM D", with the year when not this year. */
export function relativeDate(time: number | Date, now: Date): string {
  const day = dayjs(time).startOf("day");
  const today = dayjs(now).startOf("day");
  const days = today.diff(day, "day");
  if (days === 0) return "today";
  if (days === 1) return "yesterday";
  if (days > 1 && days < 7) return `${days} days ago`;
  return day.year() === today.year() ? day.format("MMM D") : day.format("MMM D, YYYY");
}

export function deleteCollectionText(count: number): string {
  if (count === 0) return "The collection goes. Nothing else changes.";
  if (count === 1) return "The collection goes. Its item stays in your library.";
  return `The collection goes. Its ${count} items stay in your library.`;
}
