// Opening the library: the index brought up to date, the device id, the embedding index, the
// rebuild of an empty index from the folder (the record of truth), and the welcome items of a
// library that is new in every sense.
import { count, inArray } from "drizzle-orm";
import { compareChangeStamps } from "./record/change-stamp";
import { CollectionRepository } from "./repositories/collection-repository";
import { LibraryDatabase } from "./database/library-database";
import { collections, deletions, items } from "./database/schema";
import type { LibraryDatabaseDriver, SqlStatement } from "./database/sql";
import { EmbeddingIndex, type EmbeddingStorage } from "./embeddings/embedding-index";
import { LibraryFolder, type FolderFileAccess, type StoredItemRecord } from "./folder/folder-records";
import { validateItemRecord } from "./record/item-record";
import { ItemRepository, type LibraryStorage } from "./repositories/item-repository";
import { storedRecordFields } from "./repositories/item-rows";
import {
  collectionEntryStatements,
  usableCollectionEntry,
  usableTagEntry,
  tagEntryStatements,
} from "./folder/library-entries";
import { ReminderRepository } from "./repositories/reminder-repository";
import { TagRepository } from "./repositories/tag-repository";
import { throttledReporter, type LibraryOpeningReporter } from "./library-opening-progress";
import { welcomeItems } from "./repositories/welcome-items";

// `Sync` is the sync engine that the opener started over the library's storage.
export interface LibraryService<Sync = unknown> {
  deviceId: string;
  items: ItemRepository;
  reminders: ReminderRepository;
  collections: CollectionRepository;
  tags: TagRepository;
  sync: Sync;
  database: LibraryDatabase;
  embeddingIndex: EmbeddingIndex;
}

export interface LibraryOpening<Sync = undefined> {
  database: LibraryDatabaseDriver;
  embeddingStorage: EmbeddingStorage;
  files: FolderFileAccess;
  readWelcomePhoto?: () => Promise<Uint8Array>;
  /** Told how a rebuild of the index is getting on. */
  onProgress?: LibraryOpeningReporter;
  /** Starts the library's sync engine over its storage; without it the library has none. */
  startSync?: (storage: LibraryStorage) => Sync;
}

// Lies in .local from before a rebuild's first transaction until after its last, so that a
// rebuild cut short is taken up again at the next opening.
export const rebuildMarkerFile = ".local/rebuild-in-progress.json";

export const rebuildSliceSize = 200;

export async function openLibraryService<Sync = undefined>(opening: LibraryOpening<Sync>): Promise<LibraryService<Sync>> {
  const database = new LibraryDatabase(opening.database);
  await initializeAlongsideOtherWindows(database);

  const folder = new LibraryFolder(opening.files);
  const deviceId = await folder.readDeviceId();

  const embeddingIndex = new EmbeddingIndex(opening.embeddingStorage);
  await embeddingIndex.initialize();

  const storage: LibraryStorage = { database, folder, embeddingIndex, deviceId };

  const indexWasEmpty = await isLibraryIndexEmpty(database);
  const interrupted = !indexWasEmpty && (await opening.files.readText(rebuildMarkerFile)) !== null;
  let brandNew = false;
  if (indexWasEmpty || interrupted) {
    if (interrupted) console.warn("⚠️ The last rebuild of the library index didn't finish; taking it up again.");
    const found = await rebuildLibraryIndex(storage, { resuming: interrupted, onProgress: opening.onProgress });
    brandNew = indexWasEmpty && found === 0;
  }

  const itemRepository = new ItemRepository(storage);
  await database.enqueueWrite(() => itemRepository.finishCutShortWrite());

  if (brandNew && opening.readWelcomePhoto) {
    try {
      const photo = await opening.readWelcomePhoto();
      await itemRepository.addWelcomeItems(welcomeItems(new Date(), photo));
    } catch (error) {
      console.error("❌ Welcome items couldn't be added.", error);
    }
  }

  return {
    deviceId,
    items: itemRepository,
    reminders: new ReminderRepository(storage, itemRepository),
    collections: new CollectionRepository(storage, itemRepository),
    tags: new TagRepository(storage, itemRepository),
    sync: opening.startSync?.(storage) as Sync,
    database,
    embeddingIndex,
  };
}

// Two windows opening a new index at the same moment both find it unmigrated; the one that
// comes second fails on tables the first has just made, and finds them recorded when it looks
// again.
async function initializeAlongsideOtherWindows(database: LibraryDatabase): Promise<void> {
  try {
    await database.initialize();
  } catch {
    await database.initialize();
  }
}

// True when the index holds no items, no deletions and no collections.
export async function isLibraryIndexEmpty(database: LibraryDatabase): Promise<boolean> {
  const counts = await Promise.all(
    [items, deletions, collections].map((table) => database.queries.select({ n: count() }).from(table)),
  );
  return counts.every(([row]) => Number(row?.n ?? 0) === 0);
}

export interface RebuildOptions {
  // The index already holds part of an earlier rebuild: rows at least as new as their record
  // are left as they are.
  resuming?: boolean;
  /** Told how many records have been read, then how many indexed. */
  onProgress?: LibraryOpeningReporter;
}

// Fills the index from the folder without writing anything to it but the rebuild marker: the
// collection and tag entries in one transaction, then the item records as stored, in slices.
// Answers how many things the folder held (records read plus entries of both map files).
export async function rebuildLibraryIndex(storage: LibraryStorage, options: RebuildOptions = {}): Promise<number> {
  const { folder, database } = storage;
  const read = throttledReporter(options.onProgress);
  const [collectionMap, tagMap, records] = await Promise.all([
    folder.readCollections(),
    folder.readTags(),
    folder.readItemRecords(read && ((done, total) => read({ step: "reading", done, total }))),
  ]);
  const found = records.length + collectionMap.size + tagMap.size;

  await folder.files.writeText(rebuildMarkerFile, JSON.stringify({ startedAt: new Date().toISOString() }));

  const collectionEntries = usableEntries(collectionMap, usableCollectionEntry, "collections.json");
  const tagEntries = usableEntries(tagMap, usableTagEntry, "tags.json");
  const entryStatements = async () => [
    ...collectionEntryStatements(storage, collectionEntries),
    ...(await tagEntryStatements(storage, tagEntries)),
  ];
  await sendRetryingOnce(database, await entryStatements(), entryStatements);

  const repository = new ItemRepository(storage);
  const slices = new StorableSlices(records, rebuildSliceSize);
  const build = async (slice: StoredItemRecord[]) => {
    const records = options.resuming ? await notYetIndexed(storage, slice) : slice;
    return records.length === 0 ? [] : repository.rowStatements(records);
  };
  // A slice is sent first and the next slice is taken and its statements made while it is being
  // written: slices hold different items, so none depends on the rows of another. The slices
  // are sent one by one.
  let slice = slices.next();
  let next = slice ? build(slice) : undefined;
  const indexed = options.onProgress;
  indexed?.({ step: "indexing", done: 0, total: records.length });
  try {
    while (slice) {
      const statements = await next!;
      const current = slice;
      const sent = statements.length === 0 ? undefined : sendRetryingOnce(database, statements, () => build(current));
      slice = slices.next();
      next = slice ? build(slice) : undefined;
      next?.catch(() => undefined);
      await sent;
      indexed?.({ step: "indexing", done: slice ? slices.taken - slice.length : records.length, total: records.length });
    }
  } finally {
    slices.reportSkipped();
  }

  await folder.files.remove(rebuildMarkerFile);
  console.info("🗂️ Library index rebuilt from the folder.", { found, items: slices.kept });
  return found;
}

function usableEntries<E>(map: ReadonlyMap<string, unknown>, usable: (entry: unknown) => E | undefined, file: string): [string, E][] {
  const kept: [string, E][] = [];
  const skipped: string[] = [];
  for (const [key, entry] of map) {
    const read = usable(entry);
    if (read === undefined) skipped.push(key);
    else kept.push([key, read]);
  }
  if (skipped.length > 0) console.warn(`⚠️ Skipped entries of ${file} that can't be read.`, { keys: skipped });
  return kept;
}

// The records that can be stored, as validation reads them, each with its own change stamp and
// its preparing mark, in slices of `size` in reading order. Each slice is validated as it is
// taken, so that validating a large folder overlaps the writing of the slices before it.
class StorableSlices {
  kept = 0;
  private at = 0;

  // How many records have been taken, valid or not.
  get taken(): number {
    return this.at;
  }
  private readonly skipped: string[] = [];

  constructor(
    private readonly records: readonly StoredItemRecord[],
    private readonly size: number,
  ) {}

  next(): StoredItemRecord[] | undefined {
    const slice: StoredItemRecord[] = [];
    while (slice.length < this.size && this.at < this.records.length) {
      const record = this.records[this.at++];
      const valid = validateItemRecord(storedRecordFields(record));
      if (!valid) {
        this.skipped.push(record.id);
        continue;
      }
      const stored: StoredItemRecord = { ...valid, changedAt: record.changedAt };
      if (record.preparing === true) stored.preparing = true;
      slice.push(stored);
    }
    this.kept += slice.length;
    return slice.length > 0 ? slice : undefined;
  }

  reportSkipped(): void {
    if (this.skipped.length > 0) console.warn("⚠️ Skipped item records that aren't valid.", { ids: this.skipped });
  }
}

// The records whose row is missing or older than the record.
async function notYetIndexed(storage: LibraryStorage, records: StoredItemRecord[]): Promise<StoredItemRecord[]> {
  const rows = await storage.database.queries
    .select({ id: items.id, changedAt: items.changedAt })
    .from(items)
    .where(
      inArray(
        items.id,
        records.map((record) => record.id),
      ),
    );
  const indexed = new Map(rows.map((row) => [row.id, row.changedAt]));
  return records.filter((record) => {
    const stamp = indexed.get(record.id);
    return stamp === undefined || compareChangeStamps(stamp, record.changedAt) < 0;
  });
}

// Another window rebuilding the same index at the same moment can make a tag row between this
// window's read and its write; built again from fresh reads, the transaction goes through. The
// first send leaves before this returns, so that the caller's next work overlaps the write.
function sendRetryingOnce(database: LibraryDatabase, statements: SqlStatement[], build: () => Promise<SqlStatement[]>): Promise<void> {
  return database.executeTransaction(statements).catch(async () => {
    await database.executeTransaction(await build());
  });
}
