// What a library view asks for: its place, the typed words and the filter pills.
import type { ItemStatus } from "../record/item-record";
import type { FilterPill } from "./filter-pills";

export interface LibraryPlace {
  status: ItemStatus;
  collectionId?: string;
  unsorted?: boolean;
  xBookmarks?: boolean;
  withoutXBookmarks?: boolean;
  favorites?: boolean;
  duplicates?: boolean;
}

export interface LibraryQuery {
  words: string;
  place: LibraryPlace;
  pills: FilterPill[];
}

export const SEARCH_TUNING = {
  typingPauseMs: 300,
  minimumSimilarity: 0.3,
  semanticResultLimit: 60,
} as const;

export type SearchTuning = typeof SEARCH_TUNING;

export const PAGE_SIZE = 40;

const COLLECTION_VIEW_PREFIX = "collection:";

export function placeForView(view: string): LibraryPlace {
  switch (view) {
    case "all":
      return { status: "active", withoutXBookmarks: true };
    case "inbox":
      return { status: "active", unsorted: true, withoutXBookmarks: true };
    case "favorites":
      return { status: "active", favorites: true };
    case "x-bookmarks":
      return { status: "active", xBookmarks: true };
    case "duplicates":
      return { status: "active", duplicates: true };
    case "archive":
      return { status: "archived" };
    case "trash":
      return { status: "trash" };
  }
  if (view.startsWith(COLLECTION_VIEW_PREFIX)) {
    return { status: "active", collectionId: view.slice(COLLECTION_VIEW_PREFIX.length) };
  }
  return { status: "active" };
}

export function hasSearchInput(words: string, pills: readonly FilterPill[]): boolean {
  return words.trim() !== "" || pills.length > 0;
}

// While words or pills are active, "all" also finds X bookmarks; the inbox stays without them.
export function searchPlace(place: LibraryPlace, words: string, pills: readonly FilterPill[]): LibraryPlace {
  if (!hasSearchInput(words, pills) || !place.withoutXBookmarks || place.unsorted) return place;
  const { withoutXBookmarks: _dropped, ...widened } = place;
  return widened;
}

// The query of a view: the place widened while searching.
export function libraryQueryFor(place: LibraryPlace, words: string, pills: readonly FilterPill[]): LibraryQuery {
  return { words, place: searchPlace(place, words, pills), pills: [...pills] };
}
