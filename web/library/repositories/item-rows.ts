// An item record as the library index holds it: the stored fields of a record, the `items` row
// derived from a stored record, and the record assembled again from a row.
import dayjs from "dayjs";
import type { ChangeStamp } from "../record/change-stamp";
import type { items } from "../database/schema";
import type { StoredItemRecord } from "../folder/folder-records";
import type { ItemContent } from "../record/item-content";
import { ITEM_RECORD_KEYS, type ItemRecord } from "../record/item-record";
import { itemSourceIdentity } from "../sources/source-identity";
import { itemBodyText } from "../record/item-text";
import { cutToCodeUnits } from "../record/item-titles";

export type ItemRow = typeof items.$inferSelect;

/**
 * The columns a record is read from: all but `body` (the text once more, for word search) and
 * `sourceIdentity` (for finding duplicates; for some kinds the whole content once more).
 */
export type RecordRow = Omit<ItemRow, "body" | "sourceIdentity">;

export type PreparationState = "preparing" | null;

/** The most of an item's body text the index keeps for word search, in UTF-16 code units. */
export const ITEM_BODY_LIMIT = 100_000;

/**
 * A record read back from the index or returned by a write: its stamp and whether it is being
 * prepared. A record of a list may hold its long texts cut for its card (`contentExcerpt`).
 */
export type LibraryItem = ItemRecord & { changedAt: ChangeStamp; preparationState: PreparationState; contentExcerpt?: true };

const OPTIONAL_FIELDS = [
  "thumbnail",
  "summary",
  "sourceAction",
  "sourceClassification",
  "indexState",
  "indexText",
  "suggestedCollections",
  "reminder",
] as const;

// Every other key of the record but the file hash, which is never written.
const REQUIRED_FIELDS = ITEM_RECORD_KEYS.filter(
  (key) => key !== "fileHash" && !(OPTIONAL_FIELDS as readonly string[]).includes(key),
);

/**
 * The fields of a record that are stored, in writer order: the required ones, then each optional
 * one that is present and not null. Stamps, the preparing mark, a file hash and any other key are
 * left behind.
 */
export function storedRecordFields(record: object): Record<string, unknown> {
  const source = record as Record<string, unknown>;
  const stored: Record<string, unknown> = {};
  for (const key of REQUIRED_FIELDS) if (key in source) stored[key] = source[key];
  for (const key of OPTIONAL_FIELDS) {
    const value = source[key];
    if (value !== undefined && value !== null) stored[key] = value;
  }
  return stored;
}

/** The `items` row of a stored record. */
export function itemRowOf(record: StoredItemRecord): ItemRow {
  const content = record.content as ItemContent;
  return {
    id: record.id,
    kind: content.kind,
    title: record.title,
    note: record.note,
    summary: record.summary ?? null,
    body: cutToCodeUnits(itemBodyText(content), ITEM_BODY_LIMIT),
    sourceUrl: record.sourceAction?.href ?? null,
    contentJson: content,
    appearanceJson: record.appearance,
    sourceActionJson: record.sourceAction ?? null,
    sourceClassificationJson: record.sourceClassification ?? null,
    // A stored record never carries a file hash: an item holding its own file is known by its id.
    sourceIdentity: itemSourceIdentity({ id: record.id, content, sourceAction: record.sourceAction }),
    sizeBytes: record.sizeBytes,
    thumbnail: record.thumbnail ?? null,
    preparationState: record.preparing === true ? "preparing" : null,
    indexState: record.indexState ?? null,
    indexText: record.indexText ?? null,
    suggestedCollectionsJson: record.suggestedCollections ?? null,
    collectionIdsJson: record.collectionIds,
    favorite: record.favorite,
    status: record.status,
    createdAtMs: dayjs(record.createdAt).valueOf(),
    changedAt: record.changedAt,
    reminderAt: record.reminder?.at ?? null,
    reminderNotifiedAt: record.reminder?.notifiedAt ?? null,
  };
}

/**
 * The record fields of a row, for validation; the tags come from their own table. The collection
 * ids are every id the record named, those of collections that don't exist yet included, so that
 * an edit of the record keeps them.
 */
export function recordCandidateOfRow(row: RecordRow, tags: string[]): Record<string, unknown> {
  const candidate: Record<string, unknown> = {
    id: row.id,
    title: row.title,
    content: row.contentJson,
    sizeBytes: row.sizeBytes,
    note: row.note,
    tags,
    collectionIds: row.collectionIdsJson,
    createdAt: new Date(row.createdAtMs).toISOString(),
    favorite: row.favorite,
    status: row.status,
    appearance: row.appearanceJson,
  };
  const optional: Record<string, unknown> = {
    thumbnail: row.thumbnail,
    summary: row.summary,
    sourceAction: row.sourceActionJson,
    sourceClassification: row.sourceClassificationJson,
    indexState: row.indexState,
    indexText: row.indexText,
    suggestedCollections: row.suggestedCollectionsJson,
  };
  for (const [key, value] of Object.entries(optional)) if (value !== null && value !== undefined) candidate[key] = value;
  if (row.reminderAt !== null && row.reminderAt !== undefined) {
    candidate.reminder =
      row.reminderNotifiedAt !== null && row.reminderNotifiedAt !== undefined
        ? { at: row.reminderAt, notifiedAt: row.reminderNotifiedAt }
        : { at: row.reminderAt };
  }
  return candidate;
}

/** A stored record as callers receive it: the preparing mark given as `preparationState`. */
export function libraryItemOf(record: StoredItemRecord): LibraryItem {
  const { preparing, ...rest } = record;
  return { ...rest, preparationState: preparing === true ? "preparing" : null };
}
