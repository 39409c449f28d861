// The edits the main window makes to the library, as plain functions of the opened library: what
// each one runs, and the notice, sound, undo and hidden items that go with it. Every edit that
// changes an item re-reads it inside its queued write and applies only what it changes, so a
// change that a background job or sync wrote in between is kept.
import type { CollectionFields, CollectionSummary } from "./repositories/collection-repository";
import type { ItemRecord, ItemStatus } from "./record/item-record";
import { BULK_SLICE_SIZE } from "./repositories/item-repository";
import type { LibraryItem } from "./repositories/item-rows";
import { contentDisplayName } from "./record/item-text";
import type { LibraryService } from "./library-service";
import { withComputedSize } from "./repositories/new-items";
import { reminderLabel } from "./display/reminder-label";
import { tagDisplayName, tagKey } from "./record/tags";

// The user-interface sounds that the library's edits play.
export type EditSound =
  | "favorited"
  | "unfavorited"
  | "itemTrashed"
  | "filed"
  | "unfiled"
  | "itemRestored"
  | "itemDeleted"
  | "reminderSet"
  | "undone"
  | "itemFailed";

// What shows while an edit of many items runs.
export interface WorkingNotice {
  title: string;
  detail?: string;
}

// What a finished edit reports: each field overrides the one the edit was made with.
export interface EditOutcome {
  undo?: () => Promise<EditOutcome | void>;
  // Shown while the undo runs.
  undoWorking?: WorkingNotice;
  message?: string;
  detail?: string;
  sound?: EditSound;
}

// One local edit: its run and what it hides from the cached lists before it runs.
export interface LibraryEdit {
  run(library: LibraryService): Promise<EditOutcome | void>;
  hides?: { ids: readonly string[] } | { trash: true };
  working?: WorkingNotice;
  message?: string;
  detail?: string;
  sound?: EditSound;
}

export const LIBRARY_STILL_OPENING_ERROR = "Your library is still opening.";
export const ITEM_GONE_ERROR = "This item isn’t in your library anymore.";

// An item change: the fields the caller edited (a field set to undefined is removed), or the
// record the caller started from and the record it made, whose differing fields are the change.
export type ItemUpdate =
  | { id: string; fields: Partial<ItemRecord> }
  | { from: ItemRecord; to: ItemRecord };

const sameValue = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);

// The top-level fields that differ between two records; a field the second lacks maps to undefined.
export function changedFields(from: ItemRecord, to: ItemRecord): Partial<ItemRecord> {
  const fields: Record<string, unknown> = {};
  const keys = new Set([...Object.keys(from), ...Object.keys(to)]);
  for (const key of keys) {
    if (key === "id" || key === "sizeBytes" || key === "changedAt" || key === "preparationState") continue;
    const before = (from as Record<string, unknown>)[key];
    const after = (to as Record<string, unknown>)[key];
    if (!sameValue(before, after)) fields[key] = after;
  }
  return fields as Partial<ItemRecord>;
}

// The fields laid over the record as it is stored now, its size recomputed.
export function applyFields(current: ItemRecord, fields: Partial<ItemRecord>): ItemRecord {
  const next: Record<string, unknown> = { ...current };
  for (const [key, value] of Object.entries(fields)) {
    if (key === "id" || key === "sizeBytes") continue;
    if (value === undefined) delete next[key];
    else next[key] = value;
  }
  return withComputedSize(next as unknown as ItemRecord);
}

// Runs `change` on the record as stored now, inside the item's queued write; fails when the item
// is gone. Answers the record as read and the record as stored.
async function changeStoredItem(
  library: LibraryService,
  id: string,
  change: (current: LibraryItem) => ItemRecord | null,
): Promise<{ before: LibraryItem; after: LibraryItem | null }> {
  let before: LibraryItem | undefined;
  const after = await library.items.changeItem(id, (current) => {
    before = current;
    return change(current);
  });
  if (!before) throw new Error(ITEM_GONE_ERROR);
  return { before, after };
}

function countDetail(records: readonly ItemRecord[]): string | undefined {
  if (records.length > 1) return `${records.length} items`;
  if (records.length === 1) return contentDisplayName(records[0].content);
  return undefined;
}

const statusNotice: Record<ItemStatus, { message: string; working: string; sound: EditSound }> = {
  trash: { message: "Moved to Trash", working: "Moving to Trash…", sound: "itemTrashed" },
  archived: { message: "Archived", working: "Archiving…", sound: "filed" },
  active: { message: "Restored", working: "Restoring…", sound: "itemRestored" },
};

// An edit of more items than one slice of a write takes says that it is working.
function workingOn(count: number, title: string, detail = `${count} items`): WorkingNotice | undefined {
  return count > BULK_SLICE_SIZE ? { title, detail } : undefined;
}

const UNDOING = "Undoing…";

// Items are read inside the queued write and changed there, each by `change`; the records as
// read are kept for the undo.
async function changeEach(
  library: LibraryService,
  ids: readonly string[],
  change: (current: LibraryItem) => ItemRecord | null,
): Promise<LibraryItem[]> {
  const read: LibraryItem[] = [];
  await library.items.changeItems(ids, (current) => {
    read.push(current);
    return change(current);
  });
  return read;
}

// The edit table. Each builder gives the edit for the context to run.
export const libraryEdits = {
  updateItem(update: ItemUpdate): LibraryEdit {
    const id = "id" in update ? update.id : update.to.id;
    const fields = "fields" in update ? update.fields : changedFields(update.from, update.to);
    return {
      async run(library) {
        await changeStoredItem(library, id, (current) => applyFields(current, fields));
      },
    };
  },

  toggleFavorite(id: string): LibraryEdit {
    return {
      async run(library) {
        const { before } = await changeStoredItem(library, id, (current) => applyFields(current, { favorite: !current.favorite }));
        return { sound: before.favorite ? "unfavorited" : "favorited" };
      },
    };
  },

  setStatus(ids: readonly string[], status: ItemStatus): LibraryEdit {
    const { message, working, sound } = statusNotice[status];
    return {
      hides: status === "trash" ? { ids } : undefined,
      working: workingOn(new Set(ids).size, working),
      message,
      sound,
      async run(library) {
        const read = await changeEach(library, ids, (current) => (current.status === status ? null : { ...current, status }));
        return { detail: countDetail(read), undo: saveAgain(library, read), undoWorking: workingOn(read.length, UNDOING) };
      },
    };
  },

  deletePermanently(ids: readonly string[]): LibraryEdit {
    return {
      hides: { ids },
      sound: "itemDeleted",
      async run(library) {
        await library.items.permanentlyDeleteItems(ids);
      },
    };
  },

  emptyTrash(): LibraryEdit {
    return {
      hides: { trash: true },
      sound: "itemDeleted",
      async run(library) {
        await library.items.emptyTrash();
      },
    };
  },

  moveItems(ids: readonly string[], collection: CollectionSummary, known: readonly CollectionSummary[]): LibraryEdit {
    return {
      message: "Moved to",
      detail: collection.name,
      working: workingOn(new Set(ids).size, "Moving to", collection.name),
      sound: "filed",
      async run(library) {
        await ensureCollection(library, collection, known);
        const read = await changeEach(library, ids, (current) => ({ ...current, collectionIds: [collection.id] }));
        return { undo: saveAgain(library, read), undoWorking: workingOn(read.length, UNDOING) };
      },
    };
  },

  toggleCollection(id: string, collection: CollectionSummary, known: readonly CollectionSummary[]): LibraryEdit {
    return {
      detail: collection.name,
      async run(library) {
        await ensureCollection(library, collection, known);
        let removed = false;
        let before: LibraryItem | undefined;
        await library.items.changeItem(id, (current) => {
          before = current;
          removed = current.collectionIds.includes(collection.id);
          const collectionIds = removed
            ? current.collectionIds.filter((collectionId) => collectionId !== collection.id)
            : [...current.collectionIds, collection.id];
          return { ...current, collectionIds };
        });
        if (!before) return { message: undefined, detail: undefined };
        return {
          message: removed ? "Removed from" : "Added to",
          sound: removed ? "unfiled" : "filed",
          undo: saveAgain(library, [before]),
        };
      },
    };
  },

  toggleTag(id: string, name: string): LibraryEdit {
    const displayName = tagDisplayName(name);
    const key = tagKey(displayName);
    return {
      detail: displayName,
      async run(library) {
        let removed = false;
        let before: LibraryItem | undefined;
        await library.items.changeItem(id, (current) => {
          before = current;
          removed = current.tags.some((tag) => tagKey(tag) === key);
          const tags = removed ? current.tags.filter((tag) => tagKey(tag) !== key) : [...current.tags, displayName];
          return { ...current, tags };
        });
        if (!before) return { message: undefined, detail: undefined };
        return { message: removed ? "Untagged" : "Tagged", undo: saveAgain(library, [before]) };
      },
    };
  },

  indexItem(id: string): LibraryEdit {
    return {
      async run(library) {
        await library.items.changeItem(id, (current) => ({ ...current, indexState: "indexing" }));
      },
    };
  },

  setReminder(id: string, time: Date | string | number, askPermission: () => Promise<void>, now: () => Date = () => new Date()): LibraryEdit {
    return {
      message: "Reminds you",
      detail: reminderLabel(new Date(time), now()),
      sound: "reminderSet",
      async run(library) {
        await library.reminders.set(id, time);
        try {
          await askPermission();
        } catch (error) {
          console.error("❌ Notification permission couldn't be asked for.", error);
        }
      },
    };
  },

  clearReminder(id: string): LibraryEdit {
    return {
      message: "Reminder removed",
      async run(library) {
        await library.reminders.clear(id);
      },
    };
  },

  saveCollection(collection: Omit<CollectionFields, "icon"> & { icon?: string }): LibraryEdit {
    return { run: (library) => library.collections.saveCollection(collection) };
  },

  deleteCollection(id: string): LibraryEdit {
    return { run: (library) => library.collections.deleteCollection(id) };
  },

  createTag(name: string): LibraryEdit {
    return { run: (library) => library.tags.createTag(name) };
  },

  renameTag(oldName: string, newName: string): LibraryEdit {
    return { run: (library) => library.tags.renameTag(oldName, newName) };
  },

  deleteTag(name: string): LibraryEdit {
    return { run: (library) => library.tags.deleteTag(name) };
  },
};

// A collection typed as a new name in a picker is saved before anything is filed in it.
async function ensureCollection(library: LibraryService, collection: CollectionSummary, known: readonly CollectionSummary[]): Promise<void> {
  if (known.some((entry) => entry.id === collection.id)) return;
  await library.collections.saveCollection(collection);
}

// The undo of an edit: the records as they were read for it, saved again.
function saveAgain(library: LibraryService, records: readonly ItemRecord[]): () => Promise<void> {
  const kept = records.map((record) => ({ ...record }));
  return () => library.items.saveItems(kept);
}
