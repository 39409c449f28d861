// The rules of the item page: which body a kind and a document format get, the position in the
// current list, the page keys, search readiness, the online video id and its embed address, the
// source button and the small formulas of the readers and the code panel.
import { DOCUMENT_VIEWER_MAX_BYTES, documentKind, type DocumentKind } from "../../documents/document-kinds";
import { itemKindInfo, type ItemKind } from "../../library/record/item-kinds";
import type { ItemRecord } from "../../library/record/item-record";
import { PLATFORM_HOSTS } from "../../library/sources/platform-hosts";
import { platformName } from "../../library/display/card-text";
import { itemSourceLink } from "../cards/item-picture";
import { segmentAt } from "../inspector/transcript-find";

// Markdown, CSV and Word documents larger than this show the document fallback.
export const DOCUMENT_PREVIEW_LIMIT = DOCUMENT_VIEWER_MAX_BYTES;
export const TOO_LARGE_TO_PREVIEW = "Too large to preview";

export type DocumentBody =
  | { body: "pdf" }
  | { body: "sheet" }
  | { body: "document"; format: Exclude<DocumentKind, "pdf" | "spreadsheet"> }
  | { body: "fallback"; reason?: string };

/** The body of a document by its extension and size. */
export function documentBodyOf(extension: string, byteSize: number): DocumentBody {
  const kind = documentKind(extension);
  if (kind === "pdf") return { body: "pdf" };
  if (kind === "spreadsheet") return { body: "sheet" };
  if (kind === undefined) return { body: "fallback" };
  if (byteSize > DOCUMENT_PREVIEW_LIMIT) return { body: "fallback", reason: TOO_LARGE_TO_PREVIEW };
  return { body: "document", format: kind };
}

export type PageBody =
  | "article"
  | "recipe"
  | "recipe-page"
  | "event"
  | "place"
  | "quote"
  | "book"
  | "image"
  | "audio"
  | "note"
  | "link"
  | "pdf"
  | "sheet"
  | "document"
  | "document-fallback"
  | "product"
  | "stage"
  | "spotify"
  | "video"
  | "online-video"
  | "code"
  | "list";

/** The body of an item's page by its kind (and, for documents, its format and size). */
export function pageBodyOf(item: Pick<ItemRecord, "content">): PageBody {
  const content = item.content;
  switch (content.kind) {
    case "recipe":
      return content.recipe.ingredients.length > 0 ? "recipe-page" : "recipe";
    case "document": {
      const body = documentBodyOf(content.extension, content.byteSize).body;
      return body === "fallback" ? "document-fallback" : body;
    }
    case "video":
      return "videoFile" in content ? "video" : "online-video";
    case "github":
    case "post":
      return "stage";
    default:
      return content.kind;
  }
}

/** Bodies drawn in the framed generic body: a column on the grid backdrop. */
export function isFramedBody(body: PageBody): boolean {
  return ["product", "stage", "spotify", "video", "online-video", "code", "list", "document-fallback"].includes(body);
}

export interface ListPosition {
  index: number; // 1-based
  total: number;
  previous: string | null;
  next: string | null;
}

/** Where the item stands in the current list, or nothing when the list doesn't hold it. */
export function listPosition(ids: readonly string[], id: string): ListPosition | null {
  const at = ids.indexOf(id);
  if (at === -1) return null;
  return {
    index: at + 1,
    total: ids.length,
    previous: at > 0 ? ids[at - 1] : null,
    next: at < ids.length - 1 ? ids[at + 1] : null,
  };
}

export type PageKey = "close" | "previous" | "next";

interface KeyLike {
  key: string;
  defaultPrevented: boolean;
  metaKey: boolean;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  target: EventTarget | null;
}

const IGNORED_AREAS =
  'input, textarea, select, [contenteditable=""], [contenteditable="true"], [role="textbox"], [role="menu"], [role="menuitem"], [role="dialog"], [role="alertdialog"], [role="listbox"], [role="slider"], [data-radix-popper-content-wrapper]';

function isInsideIgnoredArea(target: EventTarget | null): boolean {
  const element = target as { closest?: (selector: string) => unknown; isContentEditable?: boolean } | null;
  if (!element || typeof element.closest !== "function") return false;
  return Boolean(element.isContentEditable) || element.closest(IGNORED_AREAS) !== null;
}

/** What a key does while the page is open: Escape closes it, Left and Right walk the list. */
export function pageKeyAction(event: KeyLike): PageKey | null {
  if (event.defaultPrevented || event.metaKey || event.ctrlKey || event.altKey || event.shiftKey) return null;
  if (isInsideIgnoredArea(event.target)) return null;
  if (event.key === "Escape") return "close";
  if (event.key === "ArrowLeft") return "previous";
  if (event.key === "ArrowRight") return "next";
  return null;
}

// Search readiness.

export type IndexStage = "reading" | "saved" | "found-by-meaning" | "understood";

export const INDEX_STAGE_TEXTS: Readonly<Record<IndexStage, { title: string; detail: string }>> = {
  reading: { title: "Reading", detail: "Quarn is reading it now." },
  saved: { title: "Saved", detail: "Search finds it by its words." },
  "found-by-meaning": { title: "Found by meaning", detail: "Search knows what it’s about." },
  understood: { title: "Understood", detail: "Find it however you remember it." },
};

type ReadinessItem = Pick<ItemRecord, "indexState" | "indexText" | "content">;

const hasIndexText = (item: ReadinessItem) => item.indexText !== undefined && item.indexText !== "";

export function indexStage(item: ReadinessItem, foundByMeaning: boolean): IndexStage {
  if (item.indexState === "indexing") return "reading";
  if (foundByMeaning) return hasIndexText(item) ? "understood" : "found-by-meaning";
  return "saved";
}

/** Kinds whose own text is not the item: the AI may read them for a description. */
export function canBeIndexed(kind: ItemKind): boolean {
  return !itemKindInfo(kind).textKind;
}

export interface ReadinessStep {
  label: string;
  done: boolean;
}

export function indexStageSteps(item: ReadinessItem, foundByMeaning: boolean): ReadinessStep[] {
  const steps: ReadinessStep[] = [
    { label: "Saved", done: true },
    { label: "Found by meaning", done: foundByMeaning },
  ];
  if (canBeIndexed(item.content.kind) || hasIndexText(item)) steps.push({ label: "Read by AI", done: hasIndexText(item) });
  return steps;
}

export type ReadinessAction = { label: "Turn on Library AI"; run: "open-ai-settings" } | { label: "Read with AI"; run: "index" } | null;

export function indexStageAction(item: ReadinessItem, stage: IndexStage, aiOn: boolean): ReadinessAction {
  if (stage !== "saved" && stage !== "found-by-meaning") return null;
  if (!aiOn) return { label: "Turn on Library AI", run: "open-ai-settings" };
  if (canBeIndexed(item.content.kind) && !hasIndexText(item)) return { label: "Read with AI", run: "index" };
  return null;
}

export function indexStageLabel(stage: IndexStage): string {
  const texts = INDEX_STAGE_TEXTS[stage];
  return `${texts.title}. ${texts.detail}`;
}

// Online video.

const VIDEO_ID = /^[A-Za-z0-9_-]{11}$/;

export function isOnlineVideoId(id: string): boolean {
  return VIDEO_ID.test(id);
}

/** The privacy-enhanced embed player of a checked video id, or nothing. */
export function onlineVideoEmbedAddress(id: string): string | null {
  if (!isOnlineVideoId(id)) return null;
  return `https://www.${PLATFORM_HOSTS.youtube.privacyEmbed}/embed/${id}?autoplay=1`;
}

export const ONLINE_VIDEO_PERMISSIONS = "autoplay; encrypted-media; picture-in-picture; fullscreen";

// Source button.

export interface SourceButton {
  href: string;
  label: string;
  platform: string;
}

export function sourceButtonOf(item: Pick<ItemRecord, "content" | "sourceAction">): SourceButton | null {
  const href = itemSourceLink(item);
  if (!href || !/^https?:\/\//i.test(href)) return null;
  return { href, label: item.sourceAction?.label ?? "Open link", platform: platformName(href) };
}

/** Links in documents open only for these schemes; anything else stays where it is. */
export function isOpenableDocumentLink(href: string): boolean {
  try {
    const url = new URL(href);
    return url.protocol === "http:" || url.protocol === "https:" || url.protocol === "mailto:";
  } catch {
    return false;
  }
}

// Readers.

/** A heading's id: lower case, every run outside a–z and 0–9 turned into "-", the ends trimmed. */
export function headingId(text: string): string {
  return text
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-+|-+$/g, "");
}

/** The "<m> min left" chip, shown while the progress is between 4 % and 97 %. */
export function minutesLeftText(readingMinutes: number, progress: number): string | null {
  if (progress <= 0.04 || progress >= 0.97) return null;
  return `${Math.max(1, Math.ceil(readingMinutes * (1 - progress)))} min left`;
}

export function recipeTimeText(minutes: number): string {
  if (minutes < 60) return `${minutes} min`;
  const hours = Math.floor(minutes / 60);
  const rest = minutes % 60;
  return rest === 0 ? `${hours} h` : `${hours} h ${rest} min`;
}

// Code mode: 24 points a line plus 160, between 360 and 560.
export function codePanelHeight(lineCount: number): number {
  return Math.min(560, Math.max(360, lineCount * 24 + 160));
}

export const UNTITLED_SNIPPET = "Untitled snippet";

/** The title after a file name change: it follows the name when it was the old name or untitled. */
export function titleAfterFileName(title: string, oldName: string | undefined, newName: string): string {
  if (title === UNTITLED_SNIPPET || (oldName !== undefined && oldName !== "" && title === oldName)) return newName || UNTITLED_SNIPPET;
  return title;
}

// Repository and post stage: the card drawn 500 points wide, scaled down to fit.
export const STAGE_CARD_WIDTH = 500;

export function stageScale(availableWidth: number, availableHeight: number, cardHeight: number, buttonHeight: number): number {
  const byWidth = (availableWidth - 48) / STAGE_CARD_WIDTH;
  const byHeight = cardHeight > 0 ? (availableHeight - 96 - buttonHeight - 20) / cardHeight : 1;
  return Math.max(0, Math.min(1, byWidth, byHeight));
}

export const VIDEO_SPEEDS = [1, 1.25, 1.5, 2, 0.5] as const;
export const AUDIO_SPEEDS = [1, 1.5, 2] as const;

export function nextSpeed(speeds: readonly number[], current: number): number {
  const at = speeds.indexOf(current);
  return speeds[(at + 1) % speeds.length];
}

/** The audio page's lines: the segment being heard (the first before it starts) between its neighbours. */
export function transcriptLineWindow(segments: readonly { start: number; end: number }[], time: number): { heard: number; lines: number[] } {
  if (segments.length === 0) return { heard: -1, lines: [] };
  const heard = Math.max(0, segmentAt(segments, time));
  return { heard, lines: [heard - 1, heard, heard + 1].filter((at) => at >= 0 && at < segments.length) };
}

// A video's ratio, remembered per file for the window's life; 16:9 until it is known.
const VIDEO_RATIO_MEMORY = 500;
const videoRatios = new Map<string, number>();

export function rememberedVideoRatio(file: string): number {
  return videoRatios.get(file) ?? 16 / 9;
}

export function rememberVideoRatio(file: string, ratio: number): void {
  if (!(ratio > 0) || !Number.isFinite(ratio)) return;
  videoRatios.delete(file);
  videoRatios.set(file, ratio);
  if (videoRatios.size > VIDEO_RATIO_MEMORY) videoRatios.delete(videoRatios.keys().next().value as string);
}
