// The sidebar's rules: which collections it lists, the tags popover's entries and rename,
// the library menu's sync line and the home folder shortened to "~".
import { tagKey } from "../../library/record/tags";

export const SIDEBAR_COLLECTION_ROWS = 12;

export interface SidebarCollections<T> {
  rows: T[];
  hidden: T[];
}

// Pinned first in pinning order, then by activity (newest first); the first 12, or every
// pinned one when more are pinned; the active one appended when it is not among them.
export function sidebarCollections<T extends { id: string }>(
  collections: readonly T[],
  pinned: readonly string[],
  activity: Readonly<Record<string, number>>,
  activeId: string | null,
): SidebarCollections<T> {
  const byId = new Map(collections.map((c) => [c.id, c]));
  const pinnedRows = pinned.map((id) => byId.get(id)).filter((c): c is T => c !== undefined);
  const pinnedSet = new Set(pinnedRows.map((c) => c.id));
  const rest = collections
    .filter((c) => !pinnedSet.has(c.id))
    .map((c, index) => ({ c, index, time: activity[c.id] ?? 0 }))
    .sort((a, b) => b.time - a.time || a.index - b.index)
    .map((entry) => entry.c);
  const ordered = [...pinnedRows, ...rest];
  const shown = Math.max(SIDEBAR_COLLECTION_ROWS, pinnedRows.length);
  const rows = ordered.slice(0, shown);
  const hidden = ordered.slice(shown);
  if (activeId) {
    const at = hidden.findIndex((c) => c.id === activeId);
    if (at >= 0) {
      rows.push(hidden[at]!);
      hidden.splice(at, 1);
    }
  }
  return { rows, hidden };
}

export function moreCollectionsText(hidden: readonly { name: string }[]): { label: string; tooltip: string } {
  return { label: `${hidden.length} more`, tooltip: `${hidden.length} more collections` };
}

// The typed text keeps single spaces: runs of white space become one space.
export function typedTagText(text: string): string {
  return text.replace(/\s+/g, " ");
}

export type TagEntry = { type: "tag"; name: string; count: number } | { type: "create"; name: string };

export function tagEntries(tags: readonly { name: string; count: number }[], typed: string): TagEntry[] {
  const key = tagKey(typed);
  const entries: TagEntry[] = tags.filter((t) => tagKey(t.name).includes(key)).map((t) => ({ type: "tag", ...t }));
  const name = typed.trim();
  if (name && !tags.some((t) => tagKey(t.name) === key)) entries.push({ type: "create", name: typedTagText(name) });
  return entries;
}

// The new name to commit, or null when nothing changes.
export function tagRename(oldName: string, typed: string): string | null {
  const name = typed.trim();
  return name && name !== oldName ? name : null;
}

export function removeTagQuestion(count: number): string {
  if (count <= 0) return "Delete this tag?";
  return count === 1 ? "Remove from 1 item?" : `Remove from ${count} items?`;
}

export function itemCountText(count: number): string {
  return count === 1 ? "1 item" : `${count} items`;
}

export type SidebarSyncState = "off" | "syncing" | "offline" | "failed" | "synced";

export interface SyncLineInput {
  state: SidebarSyncState;
  method: "google-drive" | "icloud";
  problem?: string | null;
  // The last sync in words ("2 minutes ago"); none when there was none.
  sinceLastSync?: string | null;
}

export function syncLine({ state, method, problem, sinceLastSync }: SyncLineInput): string {
  const m = method === "google-drive" ? "Google Drive" : "iCloud";
  switch (state) {
    case "off":
      return "On this computer only";
    case "syncing":
      return `Syncing with ${m}…`;
    case "offline":
      return "Offline, changes wait here";
    case "failed":
      return problem?.trim() ? problem : `Couldn’t sync with ${m}`;
    case "synced":
      return sinceLastSync ? `Synced with ${m} ${sinceLastSync}` : `Syncing with ${m}`;
  }
}

// The home folder shortened to "~", on a whole path component only.
export function shortenHome(path: string, home: string | null): string {
  if (!home) return path;
  const root = home.replace(/\/+$/, "");
  if (!root) return path;
  if (path === root) return "~";
  if (path.startsWith(`${root}/`)) return `~${path.slice(root.length)}`;
  return path;
}

export type AiKeyReminder = "Add AI key" | "Check AI key" | null;

// No stored key asks for one; a provider's refusal that paused link improvement asks to check it.
// An unreadable secret store (hasKey null) shows nothing.
export function aiKeyReminder(hasKey: boolean | null, pausedBy: "person" | "provider" | null): AiKeyReminder {
  if (hasKey === false) return "Add AI key";
  if (hasKey && pausedBy === "provider") return "Check AI key";
  return null;
}
