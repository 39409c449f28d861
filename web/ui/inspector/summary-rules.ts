// The selection and view panels' figures: kinds with their counts and shares, counts as words, and
// the activity dates.
import dayjs from "dayjs";

export interface KindShare {
  kind: string;
  count: number;
  share: number;
}

export function kindShares(kinds: readonly { kind: string; count: number }[]): KindShare[] {
  const total = kinds.reduce((sum, entry) => sum + entry.count, 0);
  return [...kinds]
    .filter((entry) => entry.count > 0)
    .sort((a, b) => b.count - a.count || a.kind.localeCompare(b.kind))
    .map((entry) => ({ ...entry, share: total === 0 ? 0 : entry.count / total }));
}

export function countKinds(items: readonly { content: { kind: string } }[]): { kind: string; count: number }[] {
  const counts = new Map<string, number>();
  for (const item of items) counts.set(item.content.kind, (counts.get(item.content.kind) ?? 0) + 1);
  return [...counts].map(([kind, count]) => ({ kind, count }));
}

export function itemCountText(count: number): string {
  return count === 1 ? "1 item" : `${count} items`;
}

/** "Today, h:mm A" for today, else "MMM D, YYYY"; "—" when unknown. */
export function activityText(at: number | null, now: Date): string {
  if (at === null) return "—";
  const time = dayjs(at);
  if (!time.isValid()) return "—";
  return time.isSame(now, "day") ? `Today, ${time.format("h:mm A")}` : time.format("MMM D, YYYY");
}

export const EMPTY_VIEW_LINES: Readonly<Record<string, string>> = {
  trash: "Trash is empty.",
  archive: "Nothing archived. Archive an item to keep it without it showing in your library.",
  favorites: "No favourites yet. Star an item to keep it here.",
};

export function emptyViewLine(view: string): string {
  return EMPTY_VIEW_LINES[view] ?? "Nothing here yet.";
}

export type ViewFooter = "edit-collection" | "new-item" | null;

export function viewFooter(view: string, isCollection: boolean): ViewFooter {
  if (isCollection) return "edit-collection";
  return view === "all" || view === "inbox" || view === "favorites" ? "new-item" : null;
}

export const KINDS_SHOWN = 5;

// The icon of a view's tile in the view panel, by the icon set's names: the sidebar's icons.
const VIEW_ICONS: Readonly<Record<string, string>> = {
  all: "grid",
  inbox: "inbox",
  favorites: "star",
  "x-bookmarks": "bookmark",
  collections: "folders",
  archive: "archive",
  trash: "trash",
  duplicates: "copy",
  imports: "download",
};

export function viewIconName(view: string): string {
  return VIEW_ICONS[view] ?? VIEW_ICONS.all;
}
