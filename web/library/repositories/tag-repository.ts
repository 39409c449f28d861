// Named tags: creating, renaming and deleting them by name, in tags.json, in the index and on
// every item that carries them.
import { eq } from "drizzle-orm";
import { newChangeStamp } from "../record/change-stamp";
import { itemTags, items, tags } from "../database/schema";
import { isTombstone, type TagEntry } from "../folder/folder-records";
import type { ItemRepository, LibraryStorage } from "./item-repository";
import { checkStorable, restoreChangedItems } from "./collection-repository";
import { applyTagEntries, newTombstone } from "../folder/library-entries";
import { tagDisplayName, tagKey } from "../record/tags";

export class TagRepository {
  readonly storage: LibraryStorage;
  readonly items: ItemRepository;

  constructor(storage: LibraryStorage, itemRepository: ItemRepository) {
    this.storage = storage;
    this.items = itemRepository;
  }

  // Names the tag unless tags.json already names its key.
  createTag(name: string): Promise<void> {
    const displayName = tagDisplayName(name);
    const key = tagKey(displayName);
    if (key === "") return Promise.resolve();
    return this.storage.database.enqueueWrite(async () => {
      const named = (await this.storage.folder.readTags()).get(key);
      if (named !== undefined && !isTombstone(named)) return;
      await applyTagEntries(this.storage, [[key, { name: displayName, changedAt: newChangeStamp(this.storage.deviceId) }]]);
    });
  }

  renameTag(oldName: string, newName: string): Promise<void> {
    const displayName = tagDisplayName(newName);
    const newKey = tagKey(displayName);
    const oldKey = tagKey(oldName);
    if (newKey === "") return Promise.resolve();
    return this.storage.database.enqueueWrite(async () => {
      await this.replaceTagOnItems(oldKey, displayName);
      const entries: [string, TagEntry][] = [[newKey, { name: displayName, changedAt: newChangeStamp(this.storage.deviceId) }]];
      if (newKey !== oldKey) {
        const oldEntry = (await this.storage.folder.readTags()).get(oldKey);
        if (oldEntry !== undefined && !isTombstone(oldEntry)) entries.push([oldKey, newTombstone(this.storage.deviceId)]);
      }
      await applyTagEntries(this.storage, entries);
    });
  }

  // Removes the tag from every item; a tag that tags.json knows gets a tombstone.
  deleteTag(name: string): Promise<void> {
    const key = tagKey(name);
    if (key === "") return Promise.resolve();
    return this.storage.database.enqueueWrite(async () => {
      await this.replaceTagOnItems(key, undefined);
      if ((await this.storage.folder.readTags()).has(key)) {
        await applyTagEntries(this.storage, [[key, newTombstone(this.storage.deviceId)]]);
      }
    });
  }

  // Inside a queued task: every item carrying the tag of this key loses it, and gets the
  // replacement instead when one is given (once, should it already carry that tag).
  async replaceTagOnItems(key: string, replacement: string | undefined): Promise<void> {
    const rows = await this.storage.database.queries
      .select({ item: items })
      .from(items)
      .innerJoin(itemTags, eq(itemTags.itemId, items.id))
      .innerJoin(tags, eq(tags.id, itemTags.tagId))
      .where(eq(tags.normalizedName, key));
    const carrying = await this.items.readItemRecordsFromRows(rows.map((row) => row.item));
    const changed = carrying.map((record) => {
      const kept = record.tags.filter((tag) => tagKey(tag) !== key);
      const replacementKey = replacement === undefined ? "" : tagKey(replacement);
      const adds = replacement !== undefined && !kept.some((tag) => tagKey(tag) === replacementKey);
      return { ...record, tags: adds ? [...kept, replacement!] : kept };
    });
    checkStorable(this.items, changed);
    await restoreChangedItems(this.items, changed);
  }
}
