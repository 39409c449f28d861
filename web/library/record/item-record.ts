// The item record: the schema every saved item passes, in writer order.
//
// Exports:
//   itemRecordSchema      zod schema of a record; parsing drops unknown keys, fills defaults and a missing
//                         `sizeBytes`, and gives every level in writer order
//   ItemRecord            the validated record type (ItemRecordInput: what the schema accepts)
//   ITEM_RECORD_KEYS      top-level keys in writer order (the order of `item.json`); nested objects come
//                         out of validation in their own writer order, so write validated records
//   validateItemRecords   a batch of candidates → validated records, or undefined when any one fails
//   validateItemRecord    one candidate → validated record or undefined
//   ITEMS_NOT_SAVED_ERROR, ITEMS_NOT_READ_ERROR   the sentences callers report for a refused batch
//   sourceActionSchema, appearanceSchema, reminderSchema and their types; ITEM_STATUSES, INDEX_STATES
//   itemContentSchema, ItemContent, Picture, SourceClassification, ItemKind (re-exported)
// `changedAt` and the preparing mark are not part of this shape: validation drops them.
import { z } from "zod";
import { itemContentSchema } from "./item-content";
import { MAX_TAGS_PER_ITEM } from "./item-kinds";
import { itemSizeBytes } from "./item-size";
import { sourceClassificationSchema } from "../sources/source-classification";
import {
  count,
  dateTimeText,
  hexColour,
  httpUrl,
  itemFilePath,
  rootRelativePath,
  text,
  utcDateTime,
} from "./value-types";

export { itemContentSchema } from "./item-content";
export type { ItemContent, ItemContentOf, Picture, RecipeIngredient, AudioTranscript } from "./item-content";
export { sourceClassificationSchema } from "../sources/source-classification";
export type { SourceClassification, LinkKind, SpotifySubtype } from "../sources/source-classification";
export type { ItemKind } from "./item-kinds";

export const SOURCE_ACTION_PROVIDERS = ["github", "spotify", "instagram", "tiktok", "x", "linkedin", "book", "website", "store"] as const;
export type SourceActionProvider = (typeof SOURCE_ACTION_PROVIDERS)[number];

export const sourceActionSchema = z.object({
  href: z.union([httpUrl, rootRelativePath]),
  label: text,
  provider: z.enum(SOURCE_ACTION_PROVIDERS),
});
export type SourceAction = z.output<typeof sourceActionSchema>;

export const ITEM_STATUSES = ["active", "archived", "trash"] as const;
export type ItemStatus = (typeof ITEM_STATUSES)[number];

export const INDEX_STATES = ["waiting", "indexing", "indexed", "failed"] as const;
export type IndexState = (typeof INDEX_STATES)[number];

export const appearanceSchema = z.object({
  dominantColor: hexColour,
  palette: z.array(hexColour).optional(),
});
export type ItemAppearance = z.output<typeof appearanceSchema>;

export const reminderSchema = z.object({
  at: utcDateTime,
  notifiedAt: utcDateTime.optional(),
});
export type ItemReminder = z.output<typeof reminderSchema>;

const itemRecordObjectSchema = z.object({
  id: text,
  title: text,
  content: itemContentSchema,
  sizeBytes: count.optional(),
  note: text,
  tags: z.array(text).max(MAX_TAGS_PER_ITEM),
  collectionIds: z.array(text),
  createdAt: dateTimeText,
  favorite: z.boolean(),
  status: z.enum(ITEM_STATUSES),
  appearance: appearanceSchema,
  thumbnail: itemFilePath.optional(),
  summary: text.optional(),
  sourceAction: sourceActionSchema.optional(),
  sourceClassification: sourceClassificationSchema.optional(),
  indexState: z.enum(INDEX_STATES).optional(),
  indexText: text.optional(),
  suggestedCollections: z.array(text).optional(),
  reminder: reminderSchema.optional(),
  fileHash: text.optional(),
});

type ParsedItemRecord = z.output<typeof itemRecordObjectSchema>;

/** The validated record: `sizeBytes` is always present. */
export type ItemRecord = Omit<ParsedItemRecord, "sizeBytes"> & { sizeBytes: number };
/** What validation accepts: `sizeBytes` may be missing, defaulted lists may be missing. */
export type ItemRecordInput = z.input<typeof itemRecordObjectSchema>;

/** Top-level keys of a record in writer order. */
export const ITEM_RECORD_KEYS = Object.keys(itemRecordObjectSchema.shape) as readonly (keyof ItemRecord)[];

function withSizeInOrder(record: ParsedItemRecord): ItemRecord {
  if (record.sizeBytes !== undefined) return record as ItemRecord;
  const sized: Record<string, unknown> = {};
  for (const key of ITEM_RECORD_KEYS) {
    if (key === "sizeBytes") sized.sizeBytes = itemSizeBytes(record.content);
    else if (key in record) sized[key] = record[key as keyof ParsedItemRecord];
  }
  return sized as ItemRecord;
}

export const itemRecordSchema = itemRecordObjectSchema.transform(withSizeInOrder);

/** Reported when a batch refused by validation was about to be saved. */
export const ITEMS_NOT_SAVED_ERROR = "These items could not be saved because their content is invalid.";
/** Reported when rows read back from the library index are refused by validation. */
export const ITEMS_NOT_READ_ERROR = "Some saved items could not be read from the local database.";

/** One record validated, or undefined when it does not fit the schema. */
export function validateItemRecord(candidate: unknown): ItemRecord | undefined {
  try {
    const parsed = itemRecordSchema.safeParse(candidate);
    return parsed.success ? parsed.data : undefined;
  } catch {
    return undefined;
  }
}

/** Every record validated, or undefined when any one of them fails. */
export function validateItemRecords(candidates: readonly unknown[]): ItemRecord[] | undefined {
  const records: ItemRecord[] = [];
  for (const candidate of candidates) {
    const record = validateItemRecord(candidate);
    if (record === undefined) return undefined;
    records.push(record);
  }
  return records;
}
