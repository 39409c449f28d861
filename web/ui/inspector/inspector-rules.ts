// The inspector's rules: which panel shows, the item's detail rows, byline, asset and header line.
import dayjs from "dayjs";
import { documentFormatLabel } from "../../documents/document-kinds";
import { servingsLabel } from "../../library/display/recipe-text";
import type { ItemKind } from "../../library/record/item-kinds";
import { itemKindInfo, VOICE_NOTE_DISPLAY_NAME } from "../../library/record/item-kinds";
import type { ItemRecord } from "../../library/record/item-record";
import { pendingReminder } from "../../recipes/reminder-presets";
import { reminderTimeText } from "../cards/card-formulas";
import { hostWithoutWww, itemSourceLink } from "../cards/item-picture";
import { formatByteSize } from "../kit/byte-size";

export type InspectorPanel = { panel: "item"; id: string } | { panel: "selection"; ids: readonly string[] } | { panel: "view" };

/** The open item, else the one selected item, else a selection of two or more, else the view. */
export function inspectorPanel(openItemId: string | null, selectedIds: readonly string[]): InspectorPanel {
  if (openItemId) return { panel: "item", id: openItemId };
  if (selectedIds.length === 1) return { panel: "item", id: selectedIds[0] };
  if (selectedIds.length >= 2) return { panel: "selection", ids: selectedIds };
  return { panel: "view" };
}

export function inspectorPanelKey(panel: InspectorPanel): string {
  return panel.panel === "item" ? `item:${panel.id}` : panel.panel;
}

export const INSPECTOR_LABELS = { item: "Item inspector", selection: "Selection inspector", view: "Inspector" } as const;

type Item = Pick<ItemRecord, "content" | "createdAt" | "reminder" | "sizeBytes" | "sourceAction">;

export function kindLabel(item: Pick<ItemRecord, "content">): string {
  const content = item.content;
  if (content.kind === "audio" && content.origin === "recording") return VOICE_NOTE_DISPLAY_NAME;
  return itemKindInfo(content.kind as ItemKind).displayName;
}

export function byline(item: Pick<ItemRecord, "content">): string | undefined {
  const content = item.content;
  switch (content.kind) {
    case "book":
      return content.book.author;
    case "video":
      return "video" in content ? content.video.creator : undefined;
    case "article":
      return content.article.author;
    case "recipe":
      return content.recipe.author;
    case "event":
      return content.event.subtitle;
    case "place":
      return content.place.category;
    case "quote":
      return content.quote.by;
    case "post":
      return content.post.author;
    case "product":
      return content.product.brand;
    default:
      return undefined;
  }
}

export interface ItemAsset {
  /** Shown in "Copy <kind>"; lower-cased in the failure sentence. */
  kind: string;
  fileName: string;
  path: string;
}

export function itemAsset(item: Pick<ItemRecord, "content" | "title">): ItemAsset | null {
  const content = item.content;
  switch (content.kind) {
    case "image":
      return { kind: "image", fileName: content.alt || item.title, path: content.src };
    case "document":
      return { kind: content.extension.toLowerCase() === "pdf" ? "PDF" : "document", fileName: content.name || item.title, path: content.url };
    case "audio":
      return { kind: "audio", fileName: content.name || item.title, path: content.url };
    case "video":
      return "videoFile" in content ? { kind: "video", fileName: content.videoFile.name || item.title, path: content.videoFile.url } : null;
    default:
      return null;
  }
}

/** The source of the item: the host of its source link, else nothing. */
export function sourceHost(item: Pick<ItemRecord, "content" | "sourceAction">): string | undefined {
  const link = itemSourceLink(item);
  return link ? hostWithoutWww(link) : undefined;
}

/** "<source> · <byline> · <saved date MMM D>", the source falling back to the kind label. */
export function headerLine(item: Pick<ItemRecord, "content" | "sourceAction" | "createdAt">): string {
  const saved = dayjs(item.createdAt);
  return [sourceHost(item) ?? kindLabel(item), byline(item), saved.isValid() ? saved.format("MMM D") : undefined]
    .filter((part): part is string => Boolean(part && part.trim()))
    .join(" · ");
}

export function clockText(seconds: number): string {
  const total = Math.max(0, Math.round(seconds));
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const s = total % 60;
  const two = (n: number) => String(n).padStart(2, "0");
  return h > 0 ? `${h}:${two(m)}:${two(s)}` : `${m}:${two(s)}`;
}

export function recipeTime(minutes: number): string {
  if (minutes < 60) return `${minutes} min`;
  const hours = Math.floor(minutes / 60);
  const rest = minutes % 60;
  return rest === 0 ? `${hours} h` : `${hours} h ${rest} min`;
}

export function languageName(code: string): string | undefined {
  try {
    return new Intl.DisplayNames(["en"], { type: "language", fallback: "none" }).of(code) ?? undefined;
  } catch {
    return undefined;
  }
}

export interface DetailRow {
  label: string;
  value: string;
}

const SIZED_KINDS = new Set(["image", "document", "audio"]);

export function detailRows(item: Item, now: Date = new Date()): DetailRow[] {
  const rows: DetailRow[] = [];
  const add = (label: string, value: string | number | undefined | null) => {
    if (value === undefined || value === null) return;
    const text = String(value).trim();
    if (text !== "") rows.push({ label, value: text });
  };
  const content = item.content;

  add("Kind", kindLabel(item));
  const saved = dayjs(item.createdAt);
  if (saved.isValid()) add("Saved", saved.format("MMM D, YYYY"));
  const reminder = pendingReminder(item);
  if (reminder) add("Reminder", reminderTimeText(reminder, now));

  switch (content.kind) {
    case "image":
      if (content.metadata) add("Dimensions", `${content.metadata.width} × ${content.metadata.height}`);
      break;
    case "document":
      add("Format", documentFormatLabel(content.extension));
      add("Pages", content.pages);
      break;
    case "video":
      if ("videoFile" in content) add("Format", content.videoFile.extension.toUpperCase());
      else add("Length", content.video.duration);
      break;
    case "product":
      add("Price", content.product.price);
      break;
    case "book":
      add("Pages", content.book.pages);
      break;
    case "recipe": {
      const recipe = content.recipe;
      if (recipe.minutes) add("Time", recipeTime(recipe.minutes));
      if (recipe.servings) add("Makes", servingsLabel(recipe, recipe.servings.count));
      if (recipe.ingredients.length > 0) {
        add("Ingredients", recipe.ingredients.length);
        add("Steps", recipe.method.length);
      }
      break;
    }
    case "place":
      add("Category", content.place.category);
      add("Area", content.place.area);
      add("Coordinates", `${content.place.coordinates.latitude}, ${content.place.coordinates.longitude}`);
      break;
    case "quote":
      add("Said by", content.quote.by);
      add("From", content.quote.work);
      if (content.quote.language) add("Language", languageName(content.quote.language));
      break;
    case "audio":
      add("Duration", clockText(content.durationSeconds));
      add("Format", content.extension.toUpperCase());
      break;
  }

  const sized = SIZED_KINDS.has(content.kind) || (content.kind === "video" && "videoFile" in content);
  if (sized && item.sizeBytes > 0) add("Size", formatByteSize(item.sizeBytes));
  if (content.kind === "audio" && content.transcript?.status === "done") add("Transcribed with", transcriptEngineLabel(content.transcript.engine));
  add("Source", sourceHost(item));
  return rows;
}

export function transcriptEngineLabel(engine: string | undefined): string {
  return engine === "openai" ? "OpenAI" : "Whisper · on this computer";
}
