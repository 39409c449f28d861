// Builders of new item records, and the values every save derives from a record: its size and
// the default reminder of an event.
import dayjs from "dayjs";
import { decodeHTML } from "entities";
import { DEFAULT_CHECKLIST_COLOUR, DEFAULT_CODE_COLOUR, DEFAULT_ITEM_COLOUR, DEFAULT_LINK_COLOUR } from "../record/colours";
import type { ItemContent, ItemContentOf } from "../record/item-content";
import { ITEM_RECORD_KEYS, type ItemAppearance, type ItemRecord } from "../record/item-record";
import { itemSizeBytes } from "../record/item-size";
import { cutToCodeUnits, noteTitle } from "../record/item-titles";
import { linkItemUrl } from "../sources/link-url";
import { linkSourceAction, plainLinkSourceAction } from "../sources/source-action";
import type { SourceClassification } from "../sources/source-classification";

export { itemSizeBytes } from "../record/item-size";

/** The id source and clock a builder uses. */
export interface ItemContext {
  createId: () => string;
  now: () => Date;
}

/** What a page preview of a link gives: all optional but the address. */
export interface LinkPreview {
  url: string;
  title?: string;
  description?: string;
  image?: string;
  dominantColor?: string;
  palette?: string[];
  siteName?: string;
}

/** A captured link after its preparation: how it was classified, its preview, and fields that replace the built ones. */
export interface PreparedLink {
  classification: SourceClassification;
  preview: LinkPreview;
  item?: Partial<ItemRecord>;
}

export type ItemDraft = Pick<ItemRecord, "title" | "content" | "appearance"> & Partial<ItemRecord>;

/** The record's keys in writer order; keys outside the record shape follow in their own order. */
function inWriterOrder<T extends object>(record: T): T {
  const source = record as Record<string, unknown>;
  const ordered: Record<string, unknown> = {};
  for (const key of ITEM_RECORD_KEYS) if (source[key] !== undefined) ordered[key] = source[key];
  for (const key of Object.keys(source)) if (!(key in ordered) && source[key] !== undefined) ordered[key] = source[key];
  return ordered as T;
}

/** A complete new record: the draft's fields with a new id, an empty note, tags and collections, the context's time, not a favourite, active; its size computed. */
export function newItem(draft: ItemDraft, context: ItemContext): ItemRecord {
  const record = {
    ...draft,
    id: context.createId(),
    note: "",
    tags: [],
    collectionIds: [],
    createdAt: context.now().toISOString(),
    favorite: false,
    status: "active" as const,
  };
  return withComputedSize(inWriterOrder(record as ItemRecord));
}

/** The record with `sizeBytes` set from its content. */
export function withComputedSize<T extends Pick<ItemRecord, "content">>(record: T): T & { sizeBytes: number } {
  return inWriterOrder({ ...record, sizeBytes: itemSizeBytes(record.content) });
}

function decodedText(text: string | undefined): string | undefined {
  if (text === undefined || text === "") return undefined;
  const decoded = decodeHTML(text);
  return decoded === "" ? undefined : decoded;
}

function hostTitle(url: string): string {
  const host = new URL(url).hostname;
  return host.startsWith("www.") ? host.slice(4) : host;
}

/** A link record for a URL, titled and coloured from its page preview when there is one. Throws "Use an http or https link.". */
export function newLinkItem(urlText: string, preview: LinkPreview | undefined, context: ItemContext): ItemRecord {
  const url = linkItemUrl(urlText);
  const content: ItemContentOf<"link"> = { kind: "link", url };
  const description = decodedText(preview?.description);
  if (description !== undefined) content.description = description;
  if (preview?.image !== undefined) content.image = preview.image;
  const siteName = decodedText(preview?.siteName);
  if (siteName !== undefined) content.siteName = siteName;

  let appearance: ItemAppearance = { dominantColor: DEFAULT_LINK_COLOUR };
  if (preview?.dominantColor) {
    appearance = { dominantColor: preview.dominantColor };
    if (preview.palette && preview.palette.length > 0) appearance.palette = preview.palette;
  }
  return newItem(
    {
      title: decodedText(preview?.title) ?? hostTitle(url),
      content,
      appearance,
      sourceAction: plainLinkSourceAction(url),
    },
    context,
  );
}

/** The record of a prepared link: the link record, the prepared fields over it, its classification and source action; size and default reminder computed. */
export function preparedLinkItem(prepared: PreparedLink, context: ItemContext): ItemRecord {
  const built = newLinkItem(prepared.classification.normalizedUrl, prepared.preview, context);
  const record: ItemRecord = {
    ...built,
    ...prepared.item,
    sourceAction: linkSourceAction(prepared.classification),
    sourceClassification: prepared.classification,
  };
  return withDefaultReminder(withComputedSize(inWriterOrder(record)), context.now());
}

export type TextItemKind = "note" | "code" | "list";

function textDraft(kind: string, text: string, context: ItemContext): ItemDraft {
  if (kind === "code") {
    return {
      title: "Untitled snippet",
      content: { kind: "code", snippet: { code: text, language: "typescript", filename: "untitled.ts" } },
      appearance: { dominantColor: DEFAULT_CODE_COLOUR },
    };
  }
  if (kind === "list") {
    const entries = text
      .split("\n")
      .map((line) => line.trim())
      .filter((line) => line !== "")
      .map((line) => ({ id: context.createId(), text: line, checked: false }));
    return {
      title: "Untitled checklist",
      content: { kind: "list", entries },
      appearance: { dominantColor: DEFAULT_CHECKLIST_COLOUR },
    };
  }
  return {
    title: noteTitle(text),
    content: { kind: "note", note: { text, palette: "sand" } },
    appearance: { dominantColor: DEFAULT_ITEM_COLOUR },
  };
}

/** A note, snippet or checklist typed into quick capture; any kind other than "code" and "list" makes a note. */
export function newTextItem(kind: TextItemKind | string, text: string, context: ItemContext): ItemRecord {
  return newItem(textDraft(kind, text, context), context);
}

export interface QuoteFields {
  text: string;
  by?: string;
  work?: string;
  language?: string;
  translation?: string;
}

export function newQuoteItem(fields: QuoteFields, context: ItemContext): ItemRecord {
  const text = fields.text.trim();
  const quote: ItemContentOf<"quote">["quote"] = { text };
  const by = fields.by?.trim();
  if (by) quote.by = by;
  if (fields.work) quote.work = fields.work;
  if (fields.language) quote.language = fields.language;
  if (fields.translation) quote.translation = fields.translation;
  return newItem(
    { title: noteTitle(text), content: { kind: "quote", quote }, appearance: { dominantColor: DEFAULT_ITEM_COLOUR } },
    context,
  );
}

export interface SnippetFields {
  filename: string;
  code: string;
  theme?: string;
}

/** A snippet from the code editor: titled by its file name ("untitled.ts" when empty), without a language. */
export function newSnippetItem(fields: SnippetFields, context: ItemContext): ItemRecord {
  const base = newTextItem("code", fields.code, context);
  const filename = fields.filename.trim() || "untitled.ts";
  const snippet: ItemContentOf<"code">["snippet"] = { code: fields.code };
  if (fields.theme !== undefined) snippet.theme = fields.theme;
  snippet.filename = filename;
  return withComputedSize({ ...base, title: filename, content: { kind: "code", snippet } });
}

export interface ChecklistFields {
  title: string;
  entries: { text: string; checked: boolean }[];
}

const MAX_CHECKLIST_TITLE_LENGTH = 80;

/** A checklist from the list editor; its entries get ids drawn after the item's own. */
export function newChecklistItem(fields: ChecklistFields, context: ItemContext): ItemRecord {
  const base = newTextItem("list", "", context);
  const firstEntry = cutToCodeUnits(fields.entries[0]?.text ?? "", MAX_CHECKLIST_TITLE_LENGTH);
  const title = fields.title.trim() || firstEntry || "Untitled checklist";
  const entries = fields.entries.map((entry) => ({ id: context.createId(), text: entry.text, checked: entry.checked }));
  return withComputedSize({ ...base, title, content: { kind: "list", entries } });
}

/** The default reminder of an event: a day before its start, else an hour before, whichever is first later than now. */
export function defaultEventReminder(record: { content: ItemContent }, now: Date): string | undefined {
  if (record.content.kind !== "event") return undefined;
  const startsAt = dayjs(record.content.event.startsAt);
  if (!startsAt.isValid()) return undefined;
  for (const candidate of [startsAt.subtract(1, "day"), startsAt.subtract(1, "hour")]) {
    if (candidate.valueOf() > now.getTime()) return candidate.toDate().toISOString();
  }
  return undefined;
}

/** The record with the default event reminder added when it has no reminder yet. */
export function withDefaultReminder<T extends Pick<ItemRecord, "content" | "reminder">>(record: T, now: Date = new Date()): T {
  if (record.reminder !== undefined) return record;
  const at = defaultEventReminder(record, now);
  return at === undefined ? record : inWriterOrder({ ...record, reminder: { at } });
}
