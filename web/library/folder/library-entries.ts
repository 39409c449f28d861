// Collection and tag entries: written into collections.json and tags.json (read, merge, write)
// and then mirrored in the library index in one transaction. Used by the collection and tag
// repositories, by the rebuild of the index and by the sync engine, always inside a queued task.
import dayjs from "dayjs";
import { and, eq, inArray, sql } from "drizzle-orm";
import { newChangeStamp } from "../record/change-stamp";
import { toStatement } from "../database/library-database";
import { collectionItems, collections, deletions, items, tags } from "../database/schema";
import type { SqlStatement } from "../database/sql";
import {
  isTombstone,
  mergeMapEntries,
  type CollectionEntry,
  type CollectionRecord,
  type CollectionsMap,
  type TagEntry,
  type Tombstone,
} from "./folder-records";
import { ItemRepository, type LibraryStorage } from "../repositories/item-repository";
import { shortId } from "../record/short-id";

export type EntryList<E> = ReadonlyMap<string, E> | Iterable<readonly [string, E]>;

function entriesOf<E>(entries: EntryList<E>): [string, E][] {
  return Array.from(entries as Iterable<readonly [string, E]>, ([key, entry]) => [key, entry]);
}

export function newTombstone(deviceId: string): Tombstone {
  return { changedAt: newChangeStamp(deviceId), deleted: true };
}

const isText = (value: unknown): value is string => typeof value === "string";

// Entries as the index can hold them: a tombstone with a text stamp, or a record with a text
// name and stamp and a readable creation time (a description or icon that isn't text reads as
// none and "folder"). The map files are not validated when read, so the rebuild leaves out what
// a hand-edited or damaged file holds beyond that.
export function usableCollectionEntry(entry: unknown): CollectionEntry | undefined {
  if (typeof entry !== "object" || entry === null || Array.isArray(entry)) return undefined;
  const fields = entry as Record<string, unknown>;
  if (isTombstone(entry)) return isText(fields.changedAt) ? entry : undefined;
  if (!isText(fields.name) || !isText(fields.changedAt) || !isText(fields.createdAt) || !dayjs(fields.createdAt).isValid()) {
    return undefined;
  }
  return {
    ...(entry as CollectionRecord),
    description: isText(fields.description) ? fields.description : "",
    icon: isText(fields.icon) ? fields.icon : "folder",
  };
}

export function usableTagEntry(entry: unknown): TagEntry | undefined {
  if (typeof entry !== "object" || entry === null || Array.isArray(entry)) return undefined;
  const fields = entry as Record<string, unknown>;
  const usable = isTombstone(entry) ? isText(fields.changedAt) : isText(fields.name) && isText(fields.changedAt);
  return usable ? (entry as TagEntry) : undefined;
}

// The statements that bring the index in line with these collection entries, in order.
export function collectionEntryStatements(storage: LibraryStorage, entries: EntryList<CollectionEntry>): SqlStatement[] {
  const q = storage.database.queries;
  const statements: SqlStatement[] = [];
  for (const [id, entry] of entriesOf(entries)) {
    if (isTombstone(entry)) {
      statements.push(
        toStatement(q.delete(collectionItems).where(eq(collectionItems.collectionId, id))),
        toStatement(q.delete(collections).where(eq(collections.id, id))),
        toStatement(
          q
            .insert(deletions)
            .values({ entity: "collection", entityId: id, changedAt: entry.changedAt })
            .onConflictDoUpdate({ target: [deletions.entity, deletions.entityId], set: { changedAt: entry.changedAt } }),
        ),
      );
      continue;
    }
    const columns = {
      name: entry.name,
      description: entry.description,
      icon: entry.icon,
      createdAtMs: dayjs(entry.createdAt).valueOf(),
      changedAt: entry.changedAt,
    };
    const linkNamingItems = q
      .select({ collectionId: sql<string>`${id}`.as("collection_id"), itemId: items.id })
      .from(items)
      .where(sql`EXISTS (SELECT 1 FROM json_each(${items.collectionIdsJson}) WHERE json_each.value = ${id})`);
    statements.push(
      toStatement(q.insert(collections).values({ id, ...columns }).onConflictDoUpdate({ target: collections.id, set: columns })),
      toStatement(q.delete(deletions).where(and(eq(deletions.entity, "collection"), eq(deletions.entityId, id)))),
      toStatement(q.insert(collectionItems).select(linkNamingItems).onConflictDoNothing()),
    );
  }
  return statements;
}

// The statements for these tag entries, after reading the tag rows of their keys. A named tag's
// row is inserted or updated by its key, so a row made meanwhile by another window is reused.
export async function tagEntryStatements(storage: LibraryStorage, entries: EntryList<TagEntry>): Promise<SqlStatement[]> {
  const list = entriesOf(entries);
  if (list.length === 0) return [];
  const q = storage.database.queries;
  const rows = await q
    .select({ id: tags.id, key: tags.normalizedName })
    .from(tags)
    .where(
      inArray(
        tags.normalizedName,
        list.map(([key]) => key),
      ),
    );
  const rowIdByKey = new Map(rows.map((row) => [row.key, row.id]));
  const cleanup = new ItemRepository(storage);
  const statements: SqlStatement[] = [];
  for (const [key, entry] of list) {
    const rowId = rowIdByKey.get(key);
    if (isTombstone(entry)) {
      statements.push(
        toStatement(
          q
            .insert(deletions)
            .values({ entity: "tag", entityId: key, changedAt: entry.changedAt })
            .onConflictDoUpdate({ target: [deletions.entity, deletions.entityId], set: { changedAt: entry.changedAt } }),
        ),
      );
      if (rowId !== undefined) {
        statements.push(toStatement(q.update(tags).set({ changedAt: null }).where(eq(tags.id, rowId))));
        statements.push(...cleanup.orphanTagCleanup([rowId]));
      }
      continue;
    }
    statements.push(toStatement(q.delete(deletions).where(and(eq(deletions.entity, "tag"), eq(deletions.entityId, key)))));
    const named = { name: entry.name, changedAt: entry.changedAt };
    statements.push(
      rowId !== undefined
        ? toStatement(q.update(tags).set(named).where(eq(tags.id, rowId)))
        : toStatement(
            q
              .insert(tags)
              .values({ id: shortId(), normalizedName: key, ...named })
              .onConflictDoUpdate({ target: tags.normalizedName, set: named }),
          ),
    );
  }
  return statements;
}

// Puts the entries over collections.json, then sends their statements as one transaction.
export async function applyCollectionEntries(storage: LibraryStorage, entries: EntryList<CollectionEntry>): Promise<void> {
  const list = entriesOf(entries);
  if (list.length === 0) return;
  const current = await storage.folder.readCollections();
  await storage.folder.writeCollections(mergeMapEntries(current, list));
  await storage.database.executeTransaction(collectionEntryStatements(storage, list));
}

// Puts the entries over tags.json, then sends their statements as one transaction.
export async function applyTagEntries(storage: LibraryStorage, entries: EntryList<TagEntry>): Promise<void> {
  const list = entriesOf(entries);
  if (list.length === 0) return;
  const current = await storage.folder.readTags();
  await storage.folder.writeTags(mergeMapEntries(current, list));
  await storage.database.executeTransaction(await tagEntryStatements(storage, list));
}

const comparableName = (name: string) => name.trim().toLowerCase();

// Tombstones every live local collection that the cloud lacks, whose name (trimmed, ignoring
// capitals) a live cloud collection also has, and that holds no items. Returns the tombstones.
export async function dropEmptyDuplicateCollections(
  storage: LibraryStorage,
  local: CollectionsMap,
  cloud: CollectionsMap,
): Promise<Map<string, Tombstone>> {
  const cloudNames = new Set<string>();
  for (const entry of cloud.values()) if (!isTombstone(entry)) cloudNames.add(comparableName(entry.name));
  const candidates: string[] = [];
  for (const [id, entry] of local) {
    if (cloud.has(id) || isTombstone(entry)) continue;
    if (cloudNames.has(comparableName(entry.name))) candidates.push(id);
  }
  const tombstones = new Map<string, Tombstone>();
  if (candidates.length === 0) return tombstones;
  const filled = await storage.database.queries
    .selectDistinct({ id: collectionItems.collectionId })
    .from(collectionItems)
    .where(inArray(collectionItems.collectionId, candidates));
  const withItems = new Set(filled.map((row) => row.id));
  for (const id of candidates) if (!withItems.has(id)) tombstones.set(id, newTombstone(storage.deviceId));
  await applyCollectionEntries(storage, tombstones);
  return tombstones;
}
