// Collections: listing, saving and deleting them, and the first items of each for the
// collection folders of the library window.
import { and, desc, eq, isNull } from "drizzle-orm";
import { newChangeStamp } from "../record/change-stamp";
import { collectionItems, collections, items } from "../database/schema";
import { isTombstone } from "../folder/folder-records";
import { ITEMS_NOT_SAVED_ERROR, type ItemRecord } from "../record/item-record";
import type { ItemRepository, LibraryItem, LibraryStorage } from "./item-repository";
import { applyCollectionEntries, newTombstone } from "../folder/library-entries";

export interface CollectionFields {
  id: string;
  name: string;
  description: string;
  icon: string;
}

export type CollectionSummary = CollectionFields;

// Stores records that are re-written for a change of their collections or tags: an item being
// prepared stays prepared.
export async function restoreChangedItems(repository: ItemRepository, records: readonly LibraryItem[]): Promise<void> {
  const preparing = records.filter((record) => record.preparationState === "preparing");
  const settled = records.filter((record) => record.preparationState !== "preparing");
  if (preparing.length > 0) await repository.storeItems(preparing, true);
  if (settled.length > 0) await repository.storeItems(settled, false);
}

export function checkStorable(repository: ItemRepository, records: readonly ItemRecord[]): void {
  if (!records.every((record) => repository.isStorableItemRecord(record))) throw new Error(ITEMS_NOT_SAVED_ERROR);
}

export class CollectionRepository {
  readonly storage: LibraryStorage;
  readonly items: ItemRepository;

  constructor(storage: LibraryStorage, itemRepository: ItemRepository) {
    this.storage = storage;
    this.items = itemRepository;
  }

  async listCollections(): Promise<CollectionSummary[]> {
    await this.storage.database.waitForPendingWrites();
    return this.storage.database.queries
      .select({ id: collections.id, name: collections.name, description: collections.description, icon: collections.icon })
      .from(collections)
      .orderBy(desc(collections.createdAtMs), desc(collections.id));
  }

  // Keeps the creation time of the live entry already saved under the id.
  saveCollection({ id, name, description, icon = "folder" }: Omit<CollectionFields, "icon"> & { icon?: string }): Promise<void> {
    return this.storage.database.enqueueWrite(async () => {
      const saved = (await this.storage.folder.readCollections()).get(id);
      const createdAt = saved !== undefined && !isTombstone(saved) ? saved.createdAt : new Date().toISOString();
      const changedAt = newChangeStamp(this.storage.deviceId);
      await applyCollectionEntries(this.storage, [[id, { id, name, description, icon, createdAt, changedAt }]]);
    });
  }

  // The items filed in the collection are read and checked before the tombstone is written, so
  // an item that can't be stored again stops the deletion; they are then stored without the
  // collection's id, which rewrites their item.json files.
  deleteCollection(id: string): Promise<void> {
    return this.storage.database.enqueueWrite(async () => {
      const rows = await this.storage.database.queries
        .select({ item: items })
        .from(items)
        .innerJoin(collectionItems, eq(collectionItems.itemId, items.id))
        .where(eq(collectionItems.collectionId, id));
      const filed = await this.items.readItemRecordsFromRows(rows.map((row) => row.item));
      const changed = filed.map((record) => ({
        ...record,
        collectionIds: record.collectionIds.filter((collectionId) => collectionId !== id),
      }));
      checkStorable(this.items, changed);
      await applyCollectionEntries(this.storage, [[id, newTombstone(this.storage.deviceId)]]);
      await restoreChangedItems(this.items, changed);
    });
  }
}

// The newest active, prepared items of each collection, at most `limit` each. An item filed in
// several of them is read once.
export async function listCollectionPreviews(
  repository: ItemRepository,
  collectionIds: readonly string[],
  limit: number,
): Promise<Map<string, LibraryItem[]>> {
  const { database } = repository.storage;
  await database.waitForPendingWrites();
  const ids = [...new Set(collectionIds)];
  const perCollection = await Promise.all(
    ids.map((collectionId) =>
      database.queries
        .select({ item: items })
        .from(items)
        .innerJoin(collectionItems, eq(collectionItems.itemId, items.id))
        .where(and(eq(collectionItems.collectionId, collectionId), eq(items.status, "active"), isNull(items.preparationState)))
        .orderBy(desc(items.createdAtMs), desc(items.id))
        .limit(limit),
    ),
  );
  const rowsById = new Map<string, (typeof perCollection)[number][number]["item"]>();
  for (const rows of perCollection) for (const { item } of rows) rowsById.set(item.id, item);
  const records = await repository.readItemRecordsFromRows([...rowsById.values()]);
  const recordById = new Map(records.map((record) => [record.id, record]));
  const previews = new Map<string, LibraryItem[]>();
  ids.forEach((collectionId, at) => {
    previews.set(
      collectionId,
      perCollection[at].map(({ item }) => recordById.get(item.id)!),
    );
  });
  return previews;
}

