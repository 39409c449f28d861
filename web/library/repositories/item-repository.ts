// The only writer of item rows and item folders: saves, changes and deletes items in the library
// folder and the library index together (the folder first), reads records back from rows, and
// gives the background jobs their work lists.
import { and, asc, eq, inArray, isNotNull, isNull, or, sql, type SQL } from "drizzle-orm";
import { newChangeStamp } from "../record/change-stamp";
import type { LibraryDatabase } from "../database/library-database";
import { collectionItems, deletions, itemTags, items, tags } from "../database/schema";
import type { SqlStatement } from "../database/sql";
import { toStatement } from "../database/library-database";
import type { EmbeddingIndex, ItemEmbeddingMetadata } from "../embeddings/embedding-index";
import { indentedJsonFile } from "../folder/folder-json";
import type { LibraryFolder, StoredItemRecord } from "../folder/folder-records";
import { itemEmbeddingText } from "../record/item-embedding-text";
import { itemFolderPath } from "../record/item-files";
import {
  ITEMS_NOT_READ_ERROR,
  ITEMS_NOT_SAVED_ERROR,
  validateItemRecord,
  validateItemRecords,
  type ItemRecord,
  type ItemStatus,
} from "../record/item-record";
import {
  itemTombstoneRemoval,
  itemUpsertStatement,
  linkedTagIdsRead,
  membershipInsert,
  membershipRemoval,
  orphanTagRemoval,
  tagLinkInsert,
  tagLinkRemoval,
  tagRowInsert,
} from "./item-row-statements";
import { isContentExcerpt } from "../search/card-content";
import { itemRowOf, libraryItemOf, recordCandidateOfRow, storedRecordFields, type ItemRow, type LibraryItem, type RecordRow } from "./item-rows";
import { noteTitle } from "../record/item-titles";
import { nextTask, ROWS_BETWEEN_PAUSES } from "../page-pauses";
import { sha256Hex } from "../sha256";
import { shortId } from "../record/short-id";
import { itemSourceIdentity } from "../sources/source-identity";
import { tagDisplayName, tagKey } from "../record/tags";
import { ItemSearch, type ItemPage } from "../search/item-search";
import { getOverview, getStorageUsage, getViewStats, type LibraryOverview, type StorageUsage, type ViewStats } from "../search/library-counts";
import type { LibraryPlace, LibraryQuery } from "../search/library-query";

export type { ItemRow, LibraryItem, PreparationState } from "./item-rows";

/** What the repositories of one opened library share. */
export interface LibraryStorage {
  database: LibraryDatabase;
  folder: LibraryFolder;
  embeddingIndex: EmbeddingIndex;
  /** This device's "dev_" id, the part after "#" in its change stamps. */
  deviceId: string;
}

/** A file of an item's folder, by its path inside the folder such as "files/original.jpg". */
export interface ItemFile {
  path: string;
  bytes: Uint8Array;
}

export interface ItemWithFiles {
  item: ItemRecord;
  files: ItemFile[];
}

/** Gives the changed record, or nothing to leave the item as it is. */
export type ItemChange = (record: LibraryItem) => ItemRecord | null | undefined | Promise<ItemRecord | null | undefined>;

/** An item the link offer lists: its title and what its site is named from. */
export interface EnrichableLinkRow {
  id: string;
  title: string;
  kind: string;
  siteName?: string;
  url?: string;
  href?: string;
}

export interface ItemWithWebPictures {
  id: string;
  /** The content's picture addresses that start with http:// or https://, each once. */
  addresses: string[];
}

export interface ItemToEmbed {
  id: string;
  embeddingText: string;
}

/** Extensions of the documents whose text is extracted. */
export const DOCUMENT_EXTENSIONS = ["pdf", "md", "markdown", "mdown", "mkd", "mdx", "csv", "tsv", "docx", "xlsx", "xlsm", "xls", "ods"];

/**
 * How many items a large write takes at a time. Each slice is read, changed, validated and
 * written (its item.json files, then its rows in one transaction) before the next is taken, so
 * the page is never held for long and a write cut short leaves every item either as it was or
 * as changed.
 */
export const BULK_SLICE_SIZE = 500;

/** Lists the items of the slice being written while a write of several slices runs. */
export const pendingWriteFile = ".local/items-being-written.json";

// item.json files written at once: the native side writes them on its worker pool.
const FILE_WRITE_CONCURRENCY = 16;

const WEB_ADDRESS = /^https?:\/\//i;

// Every picture address an item's content holds, as a JSON array (nulls for absent ones), by
// content kind; the same places the pictures module visits.
const pictureAt = (path: string) => `json_extract(content_json, '${path}')`;
const WEB_PICTURE_ADDRESSES = sql.raw(`CASE kind
  WHEN 'image' THEN json_array(${pictureAt("$.src")})
  WHEN 'link' THEN json_array(${pictureAt("$.image")})
  WHEN 'article' THEN json_array(${pictureAt("$.article.image.src")})
  WHEN 'recipe' THEN json_array(${pictureAt("$.recipe.image.src")})
  WHEN 'event' THEN json_array(${pictureAt("$.event.image.src")})
  WHEN 'place' THEN json_array(${pictureAt("$.place.map.light")}, ${pictureAt("$.place.map.dark")})
  WHEN 'book' THEN json_array(${pictureAt("$.book.cover")})
  WHEN 'product' THEN json_array(${pictureAt("$.product.image")})
  WHEN 'spotify' THEN json_array(${pictureAt("$.spotify.artwork")})
  WHEN 'video' THEN json_array(${pictureAt("$.video.poster")})
  WHEN 'post' THEN (SELECT json_group_array(address) FROM (
    SELECT coalesce(json_extract(value, '$.poster.src'), json_extract(value, '$.src')) AS address
      FROM json_each(content_json, '$.post.media')
    UNION ALL SELECT ${pictureAt("$.post.ogImage.src")}
    UNION ALL SELECT ${pictureAt("$.post.image.src")}))
  ELSE json_array() END`);

// Stands for the content of an item that is no X bookmark: it adds nothing to the embedding text.
const NO_CONTENT = { kind: "note" };

const ENRICHABLE_LINK_KINDS = ["instagram-post", "tiktok-post", "pinterest-pin", "youtube-video"];
const LISTED_STATUSES = ["active", "archived"];

function unique<T>(values: Iterable<T>): T[] {
  return [...new Set(values)];
}

export class ItemRepository {
  readonly storage: LibraryStorage;
  private itemSearch: ItemSearch | undefined;

  constructor(storage: LibraryStorage) {
    this.storage = storage;
  }

  private get database(): LibraryDatabase {
    return this.storage.database;
  }

  private get queries() {
    return this.storage.database.queries;
  }

  // --- Reads: each waits for the writes queued before it.

  async getItem(id: string): Promise<LibraryItem | null> {
    await this.database.waitForPendingWrites();
    const [record] = await this.readRecordsWhere(eq(items.id, id));
    return record ?? null;
  }

  async getItemsByIds(ids: readonly string[]): Promise<LibraryItem[]> {
    if (ids.length === 0) return [];
    await this.database.waitForPendingWrites();
    return this.readRecordsWhere(inArray(items.id, unique(ids)));
  }

  /** Every stored record, of any status and prepared or not, from the same source as one of the given records. */
  async findExistingItems(records: readonly ItemRecord[]): Promise<LibraryItem[]> {
    if (records.length === 0) return [];
    const identities = unique(records.map((record) => itemSourceIdentity(record)));
    await this.database.waitForPendingWrites();
    return this.readRecordsWhere(inArray(items.sourceIdentity, identities));
  }

  readItemFile(item: { id: string }, path: string): Promise<Uint8Array> {
    return this.storage.folder.readItemFile(item, path);
  }

  writeItemFile(item: { id: string }, path: string, bytes: Uint8Array): Promise<void> {
    return this.storage.folder.writeItemFile(item, path, bytes);
  }

  // --- Writes: each one task of the write queue.

  /** The whole batch is validated before any file is written; a large one is written in slices. */
  saveItems(records: readonly ItemRecord[]): Promise<void> {
    return this.database.enqueueWrite(async () => {
      const valid: ItemRecord[] = [];
      for (const slice of slices(records, BULK_SLICE_SIZE)) {
        valid.push(...this.validForStore(slice));
        if (records.length > BULK_SLICE_SIZE) await nextTask();
      }
      await this.inSlices(valid, (record) => record.id, async (slice) => {
        const stored = this.stamped(slice, false);
        await this.writeItemJsonFiles(stored);
        return stored;
      });
      if (records.length > 0) console.info("💾 Library items saved.", { itemCount: records.length });
    });
  }

  saveItemsWithFiles(list: readonly ItemWithFiles[]): Promise<void> {
    return this.database.enqueueWrite(async () => {
      await this.storeItemsWithFiles(list);
      if (list.length > 0) {
        const fileCount = list.reduce((sum, entry) => sum + entry.files.length, 0);
        console.info("💾 Library items and files saved.", { itemCount: list.length, fileCount });
      }
    });
  }

  addWelcomeItems(list: readonly ItemWithFiles[]): Promise<void> {
    return this.database.enqueueWrite(async () => {
      await this.storeItemsWithFiles(list);
      if (list.length > 0) console.info("👋 Welcome items added.", { itemCount: list.length });
    });
  }

  /** Stores a captured link while it waits for its preparation. */
  beginLinkCapture(record: ItemRecord, files: readonly ItemFile[] = []): Promise<void> {
    return this.database.enqueueWrite(async () => {
      const [valid] = this.validForStore([record]);
      await this.writeFiles(valid, files);
      await this.writeStoredRecords([valid], true);
      console.info("🔗 Link saved for preparation.", { itemId: valid.id });
    });
  }

  /** Merges the prepared fields over the stored record (its reminder wins) and stores it as prepared. */
  completeLinkPreparation(id: string, fields: Partial<ItemRecord>, files: readonly ItemFile[] = []): Promise<LibraryItem | null> {
    return this.database.enqueueWrite(async () => {
      const current = await this.readRecord(id);
      if (!current) return null;
      const merged = { ...current, ...fields, reminder: current.reminder ?? fields.reminder };
      const [valid] = this.validForStore([merged]);
      await this.writeFiles(valid, files);
      const [stored] = await this.writeStoredRecords([valid], false);
      return libraryItemOf(stored);
    });
  }

  /** Stores what `change` makes of the record; an item being prepared stays prepared. */
  changeItem(id: string, change: ItemChange): Promise<LibraryItem | null> {
    return this.changeItemWithFiles(id, [], change);
  }

  changeItemWithFiles(id: string, files: readonly ItemFile[], change: ItemChange): Promise<LibraryItem | null> {
    return this.database.enqueueWrite(async () => {
      const current = await this.readRecord(id);
      if (!current) return null;
      const next = await change(current);
      if (!next) return null;
      const [valid] = this.validForStore([next]);
      await this.writeFiles(valid, files);
      const [stored] = await this.writeStoredRecords([valid], current.preparationState === "preparing");
      return libraryItemOf(stored);
    });
  }

  /**
   * Stores the records `change` changes; the changed items are no longer being prepared. A
   * large list is taken in slices, each read just before it is changed, so a change another
   * window wrote to a later slice meanwhile is kept.
   */
  changeItems(ids: readonly string[], change: ItemChange): Promise<void> {
    const wanted = unique(ids);
    if (wanted.length === 0) return Promise.resolve();
    return this.database.enqueueWrite(() =>
      this.inSlices(wanted, (id) => id, async (slice) => {
        const current = await this.readRecordsWhere(inArray(items.id, slice));
        const changed: ItemRecord[] = [];
        for (const record of current) {
          const next = await change(record);
          if (next) changed.push(next);
        }
        const stored = this.stamped(this.validForStore(changed), false);
        await this.writeItemJsonFiles(stored);
        return stored;
      }),
    );
  }

  async setStatus(ids: readonly string[], status: ItemStatus): Promise<void> {
    await this.changeItems(ids, (record) => (record.status === status ? null : { ...record, status }));
    if (ids.length > 0) console.info("📦 Library item status updated.", { count: ids.length, status });
  }

  /** Deletes the ids that exist, folders first, and leaves one tombstone per item under one stamp. */
  permanentlyDeleteItems(ids: readonly string[]): Promise<number> {
    return this.database.enqueueWrite(() => this.deleteWithTombstones(ids));
  }

  emptyTrash(): Promise<void> {
    return this.database.enqueueWrite(async () => {
      const trashed = await this.queries
        .select({ id: items.id })
        .from(items)
        .where(eq(items.status, "trash"))
        .orderBy(asc(items.createdAtMs));
      await this.deleteWithTombstones(trashed.map((row) => row.id));
    });
  }

  /**
   * Brings the rows of the items a write of several slices was writing when the app stopped in
   * line with their item.json files. Runs while the library opens, before any other write.
   */
  async finishCutShortWrite(): Promise<void> {
    const text = await this.storage.folder.files.readText(pendingWriteFile);
    if (text === null) return;
    const ids = pendingIds(text);
    const records: StoredItemRecord[] = [];
    for (const id of ids) {
      const stored = await this.storage.folder.readItemRecord(id);
      const valid = stored && validateItemRecord(storedRecordFields(stored));
      if (stored && valid) records.push(indexRowRecord(valid, stored));
    }
    if (records.length > 0) await this.database.executeTransaction(await this.rowStatements(records));
    await this.storage.folder.files.remove(pendingWriteFile);
    console.warn("⚠️ A large library change was cut short; its last items were indexed again from their files.", {
      count: records.length,
    });
  }

  // --- Procedures for code already running inside a queued task (they never wait).

  /**
   * Takes the list slice by slice: `writeFiles` writes a slice's item.json files and answers the
   * records whose rows follow them. The rows of a slice are sent while the next slice's files
   * are being written (slices hold different items, and a slice's rows always follow its
   * files). While a write of several slices runs, the ids of the slices not yet in the index
   * are kept in a file of their own, so that an opening after the app stopped half-way indexes
   * them again from their files.
   */
  private async inSlices<T>(
    list: readonly T[],
    idOf: (entry: T) => string,
    writeFiles: (slice: T[]) => Promise<readonly StoredItemRecord[]>,
  ): Promise<void> {
    if (list.length <= BULK_SLICE_SIZE) {
      if (list.length > 0) await this.writeRows(await writeFiles([...list]));
      return;
    }
    const files = this.storage.folder.files;
    await this.finishCutShortWrite();
    let sending: { ids: string[]; rows: Promise<void> } | undefined;
    try {
      for (const slice of slices(list, BULK_SLICE_SIZE)) {
        const ids = slice.map(idOf);
        await files.writeText(pendingWriteFile, JSON.stringify({ ids: [...(sending?.ids ?? []), ...ids] }));
        const stored = await writeFiles(slice);
        if (sending) await sending.rows;
        const rows = this.writeRows(stored);
        rows.catch(() => undefined);
        sending = { ids, rows };
        await nextTask();
      }
      await sending?.rows;
    } catch (error) {
      // Nothing of this write is still under way when the failure is reported.
      await sending?.rows.catch(() => undefined);
      throw error;
    }
    await files.remove(pendingWriteFile);
  }

  /** Validates, retitles notes, stamps and writes the records; returns them as stored. */
  async storeItems(records: readonly ItemRecord[], preparing: boolean): Promise<StoredItemRecord[]> {
    return this.writeStoredRecords(this.validForStore(records), preparing);
  }

  /**
   * Writes the records as given: their item.json files (a few at a time), then their rows in one
   * transaction. The rows come from the records as validation reads them (a received record may
   * lack its size), each with its own stamp and preparing mark; an invalid batch is refused before
   * any file.
   */
  async writeItemRecords(records: readonly StoredItemRecord[]): Promise<void> {
    if (records.length === 0) return;
    const valid = this.validForStore(records);
    await this.writeFilesAndRows(records, valid.map((record, at) => indexRowRecord(record, records[at])));
  }

  /** Removes the items' folders and vectors, and gives the statements that remove their rows. */
  async removeItemsFromLibrary(ids: readonly string[]): Promise<SqlStatement[]> {
    if (ids.length === 0) return [];
    for (const id of ids) await this.storage.folder.removeItemFolder({ id });
    await this.storage.embeddingIndex.remove([...ids]);
    const linked = await this.queries
      .selectDistinct({ tagId: itemTags.tagId })
      .from(itemTags)
      .where(inArray(itemTags.itemId, [...ids]));
    return [
      toStatement(this.queries.delete(itemTags).where(inArray(itemTags.itemId, [...ids]))),
      toStatement(this.queries.delete(collectionItems).where(inArray(collectionItems.itemId, [...ids]))),
      toStatement(this.queries.delete(items).where(inArray(items.id, [...ids]))),
      ...this.orphanTagCleanup(linked.map((row) => row.tagId)),
    ];
  }

  /** Removes the tags among these that no item carries and that tags.json does not name. */
  orphanTagCleanup(tagIds: readonly string[]): SqlStatement[] {
    return tagIds.length === 0 ? [] : [orphanTagRemoval(tagIds)];
  }

  /** The records of rows; `knownTags`, when given, holds each row's tag names (read with the rows). */
  async readItemRecordsFromRows(rows: readonly RecordRow[], knownTags?: ReadonlyMap<string, string[]>): Promise<LibraryItem[]> {
    if (rows.length === 0) return [];
    const tagsByItem = knownTags ?? (await this.tagNamesOf(unique(rows.map((row) => row.id))));
    let candidates: Record<string, unknown>[];
    try {
      candidates = rows.map((row) => recordCandidateOfRow(row, tagsByItem.get(row.id) ?? []));
    } catch {
      throw new Error(ITEMS_NOT_READ_ERROR);
    }
    const records = validateItemRecords(candidates);
    if (!records) throw new Error(ITEMS_NOT_READ_ERROR);
    return records.map((record, at) => ({
      ...record,
      preparationState: rows[at].preparationState === "preparing" ? "preparing" : null,
      changedAt: rows[at].changedAt ?? "",
    }));
  }

  private async tagNamesOf(ids: readonly string[]): Promise<Map<string, string[]>> {
    const tagNames = await this.queries
      .select({ itemId: itemTags.itemId, name: tags.name })
      .from(itemTags)
      .innerJoin(tags, eq(tags.id, itemTags.tagId))
      .where(inArray(itemTags.itemId, [...ids]))
      .orderBy(asc(tags.normalizedName));
    return groupBy(tagNames, (row) => row.itemId, (row) => row.name);
  }

  /** Whether the record, reduced to its stored fields, passes validation. */
  isStorableItemRecord(record: object): boolean {
    return validateItemRecords([storedRecordFields(record)]) !== undefined;
  }

  // --- Work lists of the background jobs: item ids, oldest first.

  listPreparingItemIds(): Promise<string[]> {
    return this.listIds(eq(items.preparationState, "preparing"));
  }

  listEnrichableLinkIds(): Promise<string[]> {
    return this.listIds(this.enrichable());
  }

  /** The items that can still be improved, with what the offer shows of each, in one query. */
  async listEnrichableLinks(): Promise<EnrichableLinkRow[]> {
    await this.database.waitForPendingWrites();
    const rows = await this.queries
      .select({
        id: items.id,
        title: items.title,
        kind: items.kind,
        siteName: sql<unknown>`json_extract(${items.contentJson}, '$.siteName')`,
        url: sql<unknown>`json_extract(${items.contentJson}, '$.url')`,
        href: sql<unknown>`json_extract(${items.sourceActionJson}, '$.href')`,
      })
      .from(items)
      .where(this.enrichable())
      .orderBy(asc(items.createdAtMs));
    const text = (value: unknown) => (typeof value === "string" ? value : undefined);
    return rows.map((row) => ({
      id: row.id,
      title: row.title,
      kind: row.kind,
      siteName: text(row.siteName),
      url: text(row.url),
      href: text(row.href),
    }));
  }

  private enrichable(): SQL | undefined {
    const decidedBy = sql`json_extract(${items.sourceClassificationJson}, '$.decidedBy')`;
    const linkKind = sql`json_extract(${items.sourceClassificationJson}, '$.linkKind')`;
    return and(
      inArray(items.status, LISTED_STATUSES),
      isNull(items.preparationState),
      or(
        and(eq(items.kind, "link"), sql`coalesce(${decidedBy}, 'fallback') = 'fallback'`),
        and(sql`${decidedBy} = 'url'`, sql`${linkKind} IN ${ENRICHABLE_LINK_KINDS}`),
      ),
    );
  }

  listOldLinkedinPostIds(): Promise<string[]> {
    return this.listIds(
      and(
        eq(items.kind, "post"),
        inArray(items.status, LISTED_STATUSES),
        sql`json_extract(${items.contentJson}, '$.platform') = 'linkedin'`,
        sql`json_extract(${items.contentJson}, '$.post.text') LIKE '%comments on LinkedIn'`,
      ),
    );
  }

  listAudioToTranscribe(): Promise<string[]> {
    return this.listIds(
      and(
        eq(items.status, "active"),
        eq(items.kind, "audio"),
        sql`json_extract(${items.contentJson}, '$.transcript') IS NULL`,
        this.changedHere(),
      ),
    );
  }

  listDocumentsToPrepare(): Promise<string[]> {
    return this.listIds(
      and(
        inArray(items.status, LISTED_STATUSES),
        eq(items.kind, "document"),
        sql`json_extract(${items.contentJson}, '$.text') IS NULL`,
        sql`lower(json_extract(${items.contentJson}, '$.extension')) IN ${DOCUMENT_EXTENSIONS}`,
        this.changedHere(),
      ),
    );
  }

  listItemsToIndex(includeWaiting: boolean): Promise<string[]> {
    const states = includeWaiting ? ["indexing", "waiting"] : ["indexing"];
    return this.listIds(and(inArray(items.indexState, states), this.changedHere()));
  }

  listItemIdsChangedHere(): Promise<string[]> {
    return this.listIds(and(inArray(items.status, LISTED_STATUSES), isNull(items.preparationState), this.changedHere()));
  }

  /**
   * The items last changed on this device (active or archived, not preparing) whose content
   * points at a picture on the web, each with its web picture addresses: one query, deciding
   * in the index, that answers only the candidates.
   */
  async listItemsWithWebPictures(): Promise<ItemWithWebPictures[]> {
    await this.database.waitForPendingWrites();
    const addresses = sql<string>`(${WEB_PICTURE_ADDRESSES})`.as("addresses");
    const listed = this.queries
      .select({ id: items.id, createdAtMs: items.createdAtMs, addresses })
      .from(items)
      .where(and(inArray(items.status, LISTED_STATUSES), isNull(items.preparationState), this.changedHere()))
      .as("listed");
    const rows = await this.queries
      .select({ id: listed.id, addresses: listed.addresses })
      .from(listed)
      .where(
        sql`EXISTS (SELECT 1 FROM json_each(${listed.addresses}) WHERE value LIKE 'http://%' OR value LIKE 'https://%')`,
      )
      .orderBy(asc(listed.createdAtMs));
    const list: ItemWithWebPictures[] = [];
    for (const [at, row] of rows.entries()) {
      if (at > 0 && at % ROWS_BETWEEN_PAUSES === 0) await nextTask();
      let parsed: unknown;
      try {
        parsed = JSON.parse(row.addresses);
      } catch {
        parsed = [];
      }
      const found = Array.isArray(parsed) ? parsed.filter((value): value is string => typeof value === "string") : [];
      list.push({ id: row.id, addresses: [...new Set(found.filter((value) => WEB_ADDRESS.test(value)))] });
    }
    return list;
  }

  async listItemsToEmbed(): Promise<ItemToEmbed[]> {
    await this.database.waitForPendingWrites();
    // The content is read only where the embedding text can be made from it: X bookmarks.
    const xBookmark = sql`json_extract(${items.contentJson}, '$.post.xBookmark')`;
    const content = sql<string | null>`CASE WHEN ${xBookmark} IS NOT NULL THEN ${items.contentJson} END`;
    const rows = await this.queries
      .select({ id: items.id, indexText: items.indexText, content })
      .from(items)
      .where(
        and(
          inArray(items.status, LISTED_STATUSES),
          isNull(items.preparationState),
          or(isNotNull(items.indexText), sql`json_extract(${items.contentJson}, '$.post.xBookmark') IS NOT NULL`),
        ),
      )
      .orderBy(asc(items.createdAtMs));
    const list: ItemToEmbed[] = [];
    for (const [at, row] of rows.entries()) {
      if (at > 0 && at % ROWS_BETWEEN_PAUSES === 0) await nextTask();
      const content = (row.content === null ? NO_CONTENT : JSON.parse(row.content)) as ItemRecord["content"];
      const embeddingText = itemEmbeddingText({ indexText: row.indexText, content });
      if (embeddingText !== undefined) list.push({ id: row.id, embeddingText });
    }
    return list;
  }

  /** Whether the embedding index holds a vector for the record's current embedding text. */
  async isFoundByMeaning(record: Pick<ItemRecord, "id" | "indexText" | "content">): Promise<boolean> {
    const text = itemEmbeddingText(record);
    if (text === undefined) return false;
    return this.storage.embeddingIndex.hasVectorFor(record.id, await sha256Hex(text));
  }

  listEmbeddingMetadata(): ItemEmbeddingMetadata[] {
    return this.storage.embeddingIndex.listMetadata();
  }

  // --- Search, view statistics, overview and storage usage (search/).

  private get search(): ItemSearch {
    this.itemSearch ??= new ItemSearch(this.database, (rows, knownTags) => this.readItemRecordsFromRows(rows, knownTags));
    return this.itemSearch;
  }

  listMatchingItems(query: LibraryQuery, offset?: number, limit?: number): Promise<ItemPage> {
    return this.search.listMatchingItems(query, offset, limit);
  }

  listMatchingItemIds(query: LibraryQuery): Promise<string[]> {
    return this.search.listMatchingItemIds(query);
  }

  listMatchingItemsByIds(query: LibraryQuery, ids: readonly string[]): Promise<LibraryItem[]> {
    return this.search.listMatchingItemsByIds(query, ids);
  }

  listWordMatchesNotFoundByMeaning(query: LibraryQuery, limit?: number): Promise<LibraryItem[]> {
    return this.search.listWordMatchesNotFoundByMeaning(query, limit);
  }

  getOverview(): Promise<LibraryOverview> {
    return getOverview(this.database);
  }

  getViewStats(place: LibraryPlace): Promise<ViewStats> {
    return getViewStats(this.database, place);
  }

  getStorageUsage(): Promise<StorageUsage> {
    return getStorageUsage(this.database);
  }

  // --- Inside the write queue.

  // The stamp ends with "#" and this device's id, compared exactly (ids are case-sensitive and
  // may hold "_", which LIKE would take as a wildcard).
  private changedHere(): SQL {
    const suffix = `#${this.storage.deviceId}`;
    return sql`substr(${items.changedAt}, -length(${suffix})) = ${suffix}`;
  }

  private async listIds(condition: SQL | undefined): Promise<string[]> {
    await this.database.waitForPendingWrites();
    const rows = await this.queries.select({ id: items.id }).from(items).where(condition).orderBy(asc(items.createdAtMs));
    return rows.map((row) => row.id);
  }

  private async readRecordsWhere(condition: SQL): Promise<LibraryItem[]> {
    const rows = await this.queries.select().from(items).where(condition);
    return this.readItemRecordsFromRows(rows);
  }

  private async readRecord(id: string): Promise<LibraryItem | null> {
    const [record] = await this.readRecordsWhere(eq(items.id, id));
    return record ?? null;
  }

  private validForStore(records: readonly object[]): ItemRecord[] {
    // A listed record with its texts cut for its card would store the cut texts.
    if (records.some(isContentExcerpt)) throw new Error(ITEMS_NOT_SAVED_ERROR);
    const valid = validateItemRecords(records.map(storedRecordFields));
    if (!valid) throw new Error(ITEMS_NOT_SAVED_ERROR);
    return valid;
  }

  private async writeStoredRecords(valid: readonly ItemRecord[], preparing: boolean): Promise<StoredItemRecord[]> {
    const stored = this.stamped(valid, preparing);
    await this.writeFilesAndRows(stored, stored);
    return stored;
  }

  // The records as stored: notes retitled from their text, each with a new stamp.
  private stamped(valid: readonly ItemRecord[], preparing: boolean): StoredItemRecord[] {
    return valid.map((record): StoredItemRecord => {
      const title = record.content.kind === "note" ? noteTitle(record.content.note.text) : record.title;
      const next: StoredItemRecord = { ...record, title, changedAt: newChangeStamp(this.storage.deviceId) };
      if (preparing) next.preparing = true;
      return next;
    });
  }

  private async writeFilesAndRows(files: readonly StoredItemRecord[], rows: readonly StoredItemRecord[]): Promise<void> {
    if (files.length === 0) return;
    await this.writeItemJsonFiles(files);
    await this.writeRows(rows);
  }

  private async writeRows(rows: readonly StoredItemRecord[]): Promise<void> {
    if (rows.length > 0) await this.database.executeTransaction(await this.rowStatements(rows));
  }

  // The files are written a few at a time; a record given twice is written once, as its last
  // version, which is also the row its upserts leave. After a failed file no other is started
  // and the writes under way finish before the failure is answered.
  private async writeItemJsonFiles(files: readonly StoredItemRecord[]): Promise<void> {
    const latest = [...new Map(files.map((record) => [record.id, record])).values()];
    let next = 0;
    let failed = false;
    const writer = async () => {
      while (!failed && next < latest.length) {
        const record = latest[next++];
        try {
          await this.storage.folder.files.writeText(`${itemFolderPath(record)}/item.json`, indentedJsonFile(record));
        } catch (error) {
          failed = true;
          throw error;
        }
      }
    };
    const written = await Promise.allSettled(Array.from({ length: Math.min(FILE_WRITE_CONCURRENCY, latest.length) }, writer));
    const failure = written.find((result) => result.status === "rejected");
    if (failure) throw failure.reason;
  }

  private async storeItemsWithFiles(list: readonly ItemWithFiles[]): Promise<void> {
    const valid = this.validForStore(list.map((entry) => entry.item));
    for (const [at, entry] of list.entries()) await this.writeFiles(valid[at], entry.files);
    await this.writeStoredRecords(valid, false);
  }

  private async writeFiles(item: { id: string }, files: readonly ItemFile[]): Promise<void> {
    for (const file of files) await this.storage.folder.writeItemFile(item, file.path, file.bytes);
  }

  private async deleteWithTombstones(ids: readonly string[]): Promise<number> {
    const wanted = unique(ids);
    if (wanted.length === 0) return 0;
    const found = new Set(
      (await this.queries.select({ id: items.id }).from(items).where(inArray(items.id, wanted))).map((row) => row.id),
    );
    const existing = wanted.filter((id) => found.has(id));
    if (existing.length === 0) return 0;
    const stamp = newChangeStamp(this.storage.deviceId);
    const statements = await this.removeItemsFromLibrary(existing);
    const tombstones = this.queries
      .insert(deletions)
      .values(existing.map((id) => ({ entity: "item", entityId: id, changedAt: stamp })))
      .onConflictDoUpdate({ target: [deletions.entity, deletions.entityId], set: { changedAt: sql.raw(`excluded."changed_at"`) } });
    await this.database.executeTransaction([...statements, toStatement(tombstones)]);
    console.info("🗑️ Library items permanently deleted.", { count: existing.length });
    return existing.length;
  }

  // The statements that bring the rows of these stored records in line with them (also used
  // by the rebuild of the index from the folder, which writes no files).
  async rowStatements(records: readonly StoredItemRecord[]): Promise<SqlStatement[]> {
    const ids = unique(records.map((record) => record.id));
    const statements: SqlStatement[] = records.map((record) => itemUpsertStatement(itemRowOf(record)));
    statements.push(itemTombstoneRemoval(ids));

    const linkedTags = await this.database.readRows(linkedTagIdsRead(ids));

    statements.push(membershipRemoval(ids));
    statements.push(tagLinkRemoval(ids));

    // Collections and tag rows are looked up inside the transaction: another window may add or
    // remove them between any read made here and the commit.
    const keysSeen = new Set<string>();
    for (const record of records) {
      for (const collectionId of record.collectionIds) statements.push(membershipInsert(record.id, collectionId));
      for (const tag of record.tags) {
        const key = tagKey(tag);
        if (key === "") continue;
        if (!keysSeen.has(key)) {
          keysSeen.add(key);
          // An existing row keeps its name.
          statements.push(tagRowInsert(shortId(), tagDisplayName(tag), key));
        }
        statements.push(tagLinkInsert(record.id, key));
      }
    }
    statements.push(...this.orphanTagCleanup(linkedTags.map((row) => String(row[0]))));
    return statements;
  }
}

// The record an index row is made from: the record as validation reads it, with the stamp and
// preparing mark of the record as stored.
function indexRowRecord(valid: ItemRecord, stored: StoredItemRecord): StoredItemRecord {
  const row: StoredItemRecord = { ...valid, changedAt: stored.changedAt };
  if (stored.preparing === true) row.preparing = true;
  return row;
}

function* slices<T>(list: readonly T[], size: number): Generator<T[]> {
  for (let at = 0; at < list.length; at += size) yield list.slice(at, at + size);
}

// Lets the page handle its events between the slices of a long write.

function pendingIds(text: string): string[] {
  try {
    const ids = (JSON.parse(text) as { ids?: unknown }).ids;
    // Only names of one folder under items/.
    const usable = (id: unknown): id is string => typeof id === "string" && id !== "" && id !== "." && id !== ".." && !id.includes("/");
    return Array.isArray(ids) ? ids.filter(usable) : [];
  } catch {
    return [];
  }
}

function groupBy<R>(rows: readonly R[], key: (row: R) => string, value: (row: R) => string): Map<string, string[]> {
  const grouped = new Map<string, string[]>();
  for (const row of rows) {
    const list = grouped.get(key(row));
    if (list) list.push(value(row));
    else grouped.set(key(row), [value(row)]);
  }
  return grouped;
}
