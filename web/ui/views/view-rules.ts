// Rules of the library views: the count beside the title, "all selected", the grid's columns,
// the scroll key, descriptions, empty states and the loading blocks.
import type { LibraryOverview } from "../../library/search/library-counts";
import type { FilterPill } from "../../library/search/filter-pills";

export interface ViewCountInput {
  view: string;
  /** The collection's id when the view is a collection. */
  collectionId?: string;
  isFiltering: boolean;
  overview: LibraryOverview;
  loaded: number;
  hasMore: boolean;
  /** Matching collections, for the "collections" view. */
  collectionCount?: number;
}

export interface ViewCount {
  count: number;
  partial: boolean;
}

export function viewCount(input: ViewCountInput): ViewCount {
  if (input.view === "collections") return { count: input.collectionCount ?? 0, partial: false };
  if (!input.isFiltering) {
    if (input.collectionId !== undefined) return { count: input.overview.collectionCounts[input.collectionId] ?? 0, partial: false };
    if (input.view === "all") return { count: input.overview.total, partial: false };
    if (input.view === "inbox") return { count: input.overview.inbox, partial: false };
    if (input.view === "x-bookmarks") return { count: input.overview.xBookmarks, partial: false };
  }
  return { count: input.loaded, partial: input.hasMore };
}

export function viewCountText({ count, partial }: ViewCount, locale?: string): string {
  const number = count.toLocaleString(locale);
  return partial ? `${number}+` : number;
}

/** All is selected when the selection holds at least the count, more than it while partial. */
export function isAllSelected(selected: number, { count, partial }: ViewCount): boolean {
  if (selected === 0) return false;
  return partial ? selected > count : selected >= count;
}

export const MIN_CARD_WIDTH = 140;

export function gridColumnCount(contentWidth: number, gap: number, cardsPerRow: number): number {
  const columns = Math.floor((contentWidth + gap) / (MIN_CARD_WIDTH + gap));
  return Math.min(cardsPerRow, Math.max(1, columns));
}

export function cardWidth(contentWidth: number, lanes: number, gap: number): number {
  return (contentWidth - (lanes - 1) * gap) / lanes;
}

/** The key under which a view's scroll offset is remembered. */
export function scrollKey(view: string, settledWords: string, pills: readonly FilterPill[], layout: string): string {
  return JSON.stringify([view, settledWords, pills, layout]);
}

const DESCRIPTIONS: Readonly<Record<string, string>> = {
  all: "All your saved items",
  favorites: "All your favorite items",
  trash: "Restore what you need. Remove the rest.",
  inbox: "Items you haven’t added to a collection yet.",
  "x-bookmarks": "Posts imported from your X bookmarks.",
};

export function viewDescription(view: string, collection?: { description: string }): string {
  if (collection) return collection.description;
  return DESCRIPTIONS[view] ?? "";
}

export type EmptyAction = "clear-search" | "all" | "import" | "capture" | "retry";

export interface EmptyState {
  title: string;
  text: string;
  button: string;
  action: EmptyAction;
}

export const LIBRARY_FAILED_STATE: EmptyState = {
  title: "Your library needs a moment.",
  text: "Your library couldn’t be opened. Your saved files have been kept on this device.",
  button: "Try again",
  action: "retry",
};

export function emptyState(view: string, isFiltering: boolean): EmptyState {
  if (isFiltering) return { title: "Nothing matches that search.", text: "Remove a filter or try another search.", button: "Clear search", action: "clear-search" };
  switch (view) {
    case "trash":
      return { title: "Trash is empty.", text: "Items you move to Trash will appear here.", button: "Back to Library", action: "all" };
    case "archive":
      return { title: "Nothing in Archive.", text: "Archived items will wait here until you need them.", button: "Back to Library", action: "all" };
    case "x-bookmarks":
      return { title: "No X bookmarks yet.", text: "Import your X bookmarks and they wait here until you sort them.", button: "Import from X", action: "import" };
    case "inbox":
      return {
        title: "Everything is sorted.",
        text: "Items without a collection appear here. Add an item to a collection and it moves out of Inbox.",
        button: "Back to Library",
        action: "all",
      };
    case "all":
      return { title: "Your library starts here.", text: "Save a link, image, or thought and it will be ready when you need it.", button: "Add your first item", action: "capture" };
    default:
      return { title: "Nothing here yet.", text: "Items in this view will appear here as you collect them.", button: "Explore your library", action: "all" };
  }
}

const LOADING_HEIGHTS = [248, 336, 208, 292, 372, 236, 316, 264];

/** Heights of the loading blocks: four per column, block r of column c takes entry (3c + r) mod 8. */
export function loadingBlockHeights(columns: number): number[][] {
  return Array.from({ length: columns }, (_, column) => Array.from({ length: 4 }, (_, row) => LOADING_HEIGHTS[(3 * column + row) % 8]));
}

/** Inbox items whose reminders were shown come first, then the rest of the view's items. */
export function inboxOrder<T extends { id: string }>(items: readonly T[], remindersShown: readonly T[]): T[] {
  const first = new Set(remindersShown.map((item) => item.id));
  return [...remindersShown, ...items.filter((item) => !first.has(item.id))];
}

export function itemCountText(count: number): string {
  if (count === 0) return "Empty";
  return count === 1 ? "1 item" : `${count.toLocaleString("en")} items`;
}

export function itemsWord(count: number): string {
  return count === 1 ? "1 item" : `${count} items`;
}

export function searchStatusText(count: number): string {
  return count === 1 ? "1 item found" : `${count} items found`;
}
