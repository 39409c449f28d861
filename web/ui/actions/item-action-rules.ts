// The rules of the item actions: which file of an item is local, what "Copy" offers by kind,
// the tray's title and sync line, and how long a notice's toast stays.
import { isContentExcerpt } from "../../library/search/card-content";
import type { ItemContent } from "../../library/record/item-content";
import type { ItemRecord } from "../../library/record/item-record";
import { quoteCredit } from "../../library/display/quotes";
import { TEXT_KINDS } from "../../library/record/item-kinds";
import { tagKey } from "../../library/record/tags";
import { itemSourceLink } from "../cards/item-picture";

const LOCAL_FILE = /^files\/[A-Za-z0-9][A-Za-z0-9._-]{0,127}$/;

export type ClipboardFileKind = "image" | "file";

export interface LocalFile {
  path: string; // relative to the item's folder, "files/…"
  kind: ClipboardFileKind;
}

export function isLocalFilePath(value: string): boolean {
  return LOCAL_FILE.test(value);
}

export interface RemoteFile {
  url: string; // http or https
  kind: ClipboardFileKind;
}

export type ItemFile = LocalFile | RemoteFile;

// The picture of an image, the file of a document or audio item, a video's own file.
function filePathOf(content: ItemContent): string | undefined {
  if (content.kind === "image") return content.src;
  if (content.kind === "document" || content.kind === "audio") return content.url;
  if (content.kind === "video" && "videoFile" in content) return content.videoFile.url;
  return undefined;
}

export function localFileOf(content: ItemContent): LocalFile | null {
  const path = filePathOf(content);
  if (!path || !isLocalFilePath(path)) return null;
  return { path, kind: content.kind === "image" ? "image" : "file" };
}

// The item's file, kept in its folder or still at its address on the web.
export function itemFileOf(content: ItemContent): ItemFile | null {
  const local = localFileOf(content);
  if (local) return local;
  const path = filePathOf(content);
  if (!path || !/^https?:\/\//i.test(path)) return null;
  return { url: path, kind: content.kind === "image" ? "image" : "file" };
}

export interface CopyText {
  label: string;
  text: string;
}

// The kind's own text entry of "Copy", when its text is not blank.
export function kindCopyText(content: ItemContent): CopyText | null {
  const entry = ((): CopyText | null => {
    switch (content.kind) {
      case "note":
        return { label: "Copy text", text: content.note.text };
      case "list":
        return {
          label: "Copy text",
          text: content.entries.map((e) => `${e.checked ? "- [x] " : "- [ ] "}${e.text}`).join("\n"),
        };
      case "code":
        return { label: "Copy code", text: content.snippet.code };
      case "article":
        return { label: "Copy Markdown", text: content.article.markdown };
      case "audio":
        return { label: "Copy transcript", text: content.transcript?.text ?? "" };
      case "quote":
        return { label: "Copy quote", text: quoteCredit(content.quote) };
      case "place": {
        const { address, coordinates } = content.place;
        return { label: "Copy address", text: address?.trim() ? address : `${coordinates.latitude}, ${coordinates.longitude}` };
      }
      default:
        return null;
    }
  })();
  return entry && entry.text.trim() ? entry : null;
}

export type CopyEntry =
  | { id: "file"; label: "Copy image" | "Copy file"; file: ItemFile }
  | { id: "link"; label: "Copy link"; text: string }
  | { id: "title"; label: "Copy title"; text: string }
  | { id: "text"; label: string; text: string };

// The "Copy" submenu in order; empty means the submenu is not shown.
export function copyEntries(item: Pick<ItemRecord, "title" | "content" | "sourceAction">): CopyEntry[] {
  const entries: CopyEntry[] = [];
  const file = itemFileOf(item.content);
  if (file) entries.push({ id: "file", label: file.kind === "image" ? "Copy image" : "Copy file", file });
  const link = itemSourceLink(item);
  if (link) entries.push({ id: "link", label: "Copy link", text: link });
  if (item.content.kind !== "note" && item.title.trim()) entries.push({ id: "title", label: "Copy title", text: item.title });
  const own = kindCopyText(item.content);
  if (own) entries.push({ id: "text", ...own });
  return entries;
}

/**
 * The text a copy entry puts on the clipboard. A listed record may hold its texts cut for its
 * card; then the entry's text is taken from the stored record, read with `readItem`.
 */
export async function wholeCopyText(
  item: Pick<ItemRecord, "id">,
  entry: Extract<CopyEntry, { text: string }>,
  readItem: (id: string) => Promise<Pick<ItemRecord, "title" | "content" | "sourceAction"> | null>,
): Promise<string> {
  if (!isContentExcerpt(item)) return entry.text;
  const stored = await readItem(item.id);
  const whole = stored ? copyEntries(stored).find((candidate) => candidate.id === entry.id) : undefined;
  if (!whole || whole.id === "file") throw new Error("The item is no longer in the library.");
  return whole.text;
}

// "Index": AI on, a kind the AI describes, and the item neither indexed nor being indexed.
export function canOfferIndex(item: Pick<ItemRecord, "content" | "indexState">, aiOn: boolean): boolean {
  if (!aiOn || TEXT_KINDS.has(item.content.kind)) return false;
  return item.indexState !== "indexed" && item.indexState !== "indexing";
}

export interface TagMenuEntry {
  id: string;
  name: string;
  count?: number;
  picked: boolean;
}

// The "Tags" submenu: the overview's tags, then the item's own tags the overview lacks; a tick on the item's.
export function tagMenuEntries(overviewTags: readonly { name: string; count: number }[], itemTags: readonly string[]): TagMenuEntry[] {
  const own = new Set(itemTags.map(tagKey));
  const listed = new Set<string>();
  const entries: TagMenuEntry[] = [];
  for (const tag of overviewTags) {
    const key = tagKey(tag.name);
    listed.add(key);
    entries.push({ id: key, name: tag.name, count: tag.count, picked: own.has(key) });
  }
  for (const name of itemTags) {
    const key = tagKey(name);
    if (listed.has(key)) continue;
    listed.add(key);
    entries.push({ id: key, name, count: 1, picked: true });
  }
  return entries;
}

export interface TrayTimer {
  name: string;
  ready: boolean;
  remainingSeconds: number;
  running: boolean;
}

export function timerClock(seconds: number): string {
  const s = Math.max(0, Math.ceil(seconds));
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  const rest = String(s % 60).padStart(2, "0");
  return h > 0 ? `${h}:${String(m).padStart(2, "0")}:${rest}` : `${m}:${rest}`;
}

// A ready timer, else the running timer closest to its end, else the inbox count, else none.
export function trayTitle(timers: readonly TrayTimer[], inboxCount: number): string | null {
  const ready = timers.find((t) => t.ready);
  if (ready) return `${ready.name} is ready`;
  let next: TrayTimer | undefined;
  for (const t of timers) if (t.running && (!next || t.remainingSeconds < next.remainingSeconds)) next = t;
  if (next) return `${next.name} ${timerClock(next.remainingSeconds)}`;
  return inboxCount > 0 ? String(inboxCount) : null;
}

export type SyncState = "off" | "syncing" | "offline" | "failed" | "synced";

const SYNC_LABELS: Record<SyncState, string> = {
  off: "Saved on this computer",
  syncing: "Syncing…",
  offline: "Offline, saving on this computer",
  failed: "Sync needs a look",
  synced: "Up to date",
};

export function syncLabel(state: SyncState): string {
  return SYNC_LABELS[state];
}

export type NoticeTone = "success" | "error" | "info" | "loading";

export const ERROR_TOAST_MS = 8000;
export const ACTION_TOAST_MS = 6000;
export const PLAIN_TOAST_MS = 4000;

// Loading stays until replaced (Infinity); errors 8 s; a toast with an action 6 s; others 4 s.
export function toastLifetime(tone: NoticeTone, hasAction: boolean): number {
  if (tone === "loading") return Number.POSITIVE_INFINITY;
  if (tone === "error") return ERROR_TOAST_MS;
  return hasAction ? ACTION_TOAST_MS : PLAIN_TOAST_MS;
}

// True for a text input, text area, select or editable text.
export function isEditableTarget(target: EventTarget | null): boolean {
  if (!target || typeof (target as HTMLElement).tagName !== "string") return false;
  const element = target as HTMLElement;
  const tag = element.tagName.toLowerCase();
  if (tag === "textarea" || tag === "select") return true;
  if (tag === "input") {
    const type = ((element as HTMLInputElement).type || "text").toLowerCase();
    return !["button", "checkbox", "radio", "range", "submit", "reset", "color", "file", "image"].includes(type);
  }
  return element.isContentEditable === true || element.closest?.("[contenteditable='true'],[contenteditable='']") != null;
}

// ⌘Z or Ctrl+Z without Shift, while an undo-able toast shows, outside editable fields.
export function isUndoKey(event: Pick<KeyboardEvent, "key" | "metaKey" | "ctrlKey" | "shiftKey" | "altKey" | "target">): boolean {
  if (event.key.toLowerCase() !== "z" || event.shiftKey || event.altKey) return false;
  if (!event.metaKey && !event.ctrlKey) return false;
  return !isEditableTarget(event.target);
}
