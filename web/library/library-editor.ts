// Runs the main window's edits one after another: hides items from the cached lists first, runs
// the edit on the opened library, then remembers its undo, plays its sound, shows its notice and
// refreshes the cached library queries; a failure puts the hidden items back and shows
// "Changes weren’t saved". The React context is a thin layer over this.
import type { QueryClient, QueryKey } from "@tanstack/react-query";
import type { CollectionFields, CollectionSummary } from "./repositories/collection-repository";
import type { ItemRecord, ItemStatus } from "./record/item-record";
import type { LibraryItem } from "./repositories/item-rows";
import {
  libraryEdits,
  LIBRARY_STILL_OPENING_ERROR,
  type EditSound,
  type ItemUpdate,
  type LibraryEdit,
  type WorkingNotice,
} from "./library-edits";
import type { LibraryService } from "./library-service";
import { errorMessage, ITEMS_QUERY_GROUP } from "./search/library-search-state";

export type LibraryNotice =
  | { tone: "success"; title: string; detail?: string }
  | { tone: "loading"; title: string; detail?: string }
  | { tone: "error"; title: string; description: string };

export const CHANGES_NOT_SAVED_TITLE = "Changes weren’t saved";

// The cached library queries an edit refreshes.
export const LIBRARY_QUERY_GROUPS = [ITEMS_QUERY_GROUP, "item-previews", "collections", "item-overview", "item"] as const;

export function refreshLibraryQueries(client: QueryClient): Promise<void> {
  return Promise.all(LIBRARY_QUERY_GROUPS.map((group) => client.invalidateQueries({ queryKey: [group] }))).then(() => undefined);
}

export interface LibraryEditOperations {
  // Each answers whether the edit was saved; a failure shows as the error notice.
  updateItem(update: ItemUpdate): Promise<boolean>;
  toggleFavorite(item: string | Pick<ItemRecord, "id">): Promise<boolean>;
  setStatus(ids: readonly string[], status: ItemStatus): Promise<boolean>;
  deletePermanently(ids: readonly string[]): Promise<boolean>;
  emptyTrash(): Promise<boolean>;
  moveItems(ids: readonly string[], collection: CollectionSummary): Promise<boolean>;
  toggleCollection(id: string, collection: CollectionSummary): Promise<boolean>;
  toggleTag(id: string, name: string): Promise<boolean>;
  indexItem(id: string): Promise<boolean>;
  setReminder(id: string, time: Date | string | number): Promise<boolean>;
  clearReminder(id: string): Promise<boolean>;
  saveCollection(collection: Omit<CollectionFields, "icon"> & { icon?: string }): Promise<boolean>;
  deleteCollection(id: string): Promise<boolean>;
  createTag(name: string): Promise<boolean>;
  renameTag(oldName: string, newName: string): Promise<boolean>;
  deleteTag(name: string): Promise<boolean>;
}

export interface EditorState {
  notice: LibraryNotice | null;
  canUndo: boolean;
  savedAt: number;
  isSaving: boolean;
}

export interface LibraryEditor extends LibraryEditOperations {
  state(): EditorState;
  subscribe(listener: () => void): () => void;
  undo(): Promise<boolean>;
  clearNotice(): void;
  reportError(description: string, title: string): void;
}

export interface LibraryEditorOptions {
  client: QueryClient;
  // Read when an edit runs, not when it is made.
  services(): LibraryService | null;
  collections(): readonly CollectionSummary[];
  play(sound: EditSound): void;
  askPermission(): Promise<void>;
  now?: () => Date;
}

type CachedList = { pages: { items: LibraryItem[] }[] } | LibraryItem[] | null | undefined;

// A cached list (pages of word search, or a meaning result) without the items `hidden` picks.
function withoutHidden(data: CachedList, hidden: (item: LibraryItem) => boolean): CachedList {
  if (Array.isArray(data)) return data.filter((item) => !hidden(item));
  if (data && Array.isArray(data.pages)) {
    return { ...data, pages: data.pages.map((page) => ({ ...page, items: page.items.filter((item) => !hidden(item)) })) };
  }
  return data;
}

// Cancels the loads of the cached lists and drops the hidden items from them at once; answers
// how to put the lists back as they were.
async function hideFromLists(client: QueryClient, hides: NonNullable<LibraryEdit["hides"]>): Promise<() => void> {
  const group = { queryKey: [ITEMS_QUERY_GROUP] };
  await client.cancelQueries(group);
  const held = client.getQueriesData<CachedList>(group);
  const ids = "ids" in hides ? new Set(hides.ids) : null;
  const hidden = (item: LibraryItem) => (ids ? ids.has(item.id) : item.status === "trash");
  client.setQueriesData<CachedList>(group, (data) => withoutHidden(data, hidden));
  return () => {
    for (const [key, data] of held as [QueryKey, CachedList][]) client.setQueryData(key, data);
  };
}

export function createLibraryEditor(options: LibraryEditorOptions): LibraryEditor {
  const { client } = options;
  const now = options.now ?? (() => new Date());
  const listeners = new Set<() => void>();
  let state: EditorState = { notice: null, canUndo: false, savedAt: 0, isSaving: false };
  let running = 0;
  let remembered: { undo: () => Promise<unknown>; working?: WorkingNotice } | null = null;
  let queue: Promise<unknown> = Promise.resolve();

  function update(changes: Partial<EditorState>): void {
    state = { ...state, ...changes };
    for (const listener of [...listeners]) listener();
  }

  function rememberUndo(undo: { undo: () => Promise<unknown>; working?: WorkingNotice } | null): void {
    remembered = undo;
    if (state.canUndo !== (undo !== null)) update({ canUndo: undo !== null });
  }

  // A sound that fails never turns a saved edit into a failed one.
  function play(sound: EditSound | undefined): void {
    if (!sound) return;
    try {
      options.play(sound);
    } catch (error) {
      console.error("❌ A sound couldn't be played.", error);
    }
  }

  async function runNow(edit: LibraryEdit): Promise<boolean> {
    let putBack: (() => void) | undefined;
    try {
      if (edit.hides) putBack = await hideFromLists(client, edit.hides);
      const library = options.services();
      if (!library) throw new Error(LIBRARY_STILL_OPENING_ERROR);
      if (edit.working) update({ notice: { tone: "loading", ...edit.working } });
      const outcome = (await edit.run(library)) ?? {};
      const message = "message" in outcome ? outcome.message : edit.message;
      const detail = "detail" in outcome ? outcome.detail : edit.detail;
      const sound = "sound" in outcome ? outcome.sound : edit.sound;
      rememberUndo(outcome.undo && message ? { undo: outcome.undo, working: outcome.undoWorking } : null);
      play(sound);
      update({
        notice: message ? { tone: "success", title: message, ...(detail !== undefined ? { detail } : {}) } : null,
        savedAt: Date.now(),
      });
      await refreshLibraryQueries(client);
      return true;
    } catch (error) {
      putBack?.();
      console.error("❌ A library change wasn't saved.", error);
      update({ notice: { tone: "error", title: CHANGES_NOT_SAVED_TITLE, description: errorMessage(error) ?? "" } });
      play("itemFailed");
      // A large edit that failed half-way keeps what its first slices stored: the lists are read
      // again so that they show it.
      await refreshLibraryQueries(client).catch(() => undefined);
      return false;
    } finally {
      running -= 1;
      update({ isSaving: running > 0 });
    }
  }

  // Saving from the moment an edit is queued until the last queued one has finished.
  function run(edit: LibraryEdit): Promise<boolean> {
    running += 1;
    if (!state.isSaving) update({ isSaving: true });
    const task = () => runNow(edit);
    const result = queue.then(task, task);
    queue = result;
    return result;
  }

  return {
    state: () => state,
    subscribe(listener) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    undo() {
      const undo = remembered;
      if (!undo) return Promise.resolve(false);
      rememberUndo(null);
      return run({ sound: "undone", working: undo.working, run: async () => void (await undo.undo()) });
    },
    clearNotice: () => update({ notice: null }),
    reportError(description, title) {
      update({ notice: { tone: "error", title, description } });
      play("itemFailed");
    },
    updateItem: (change) => run(libraryEdits.updateItem(change)),
    toggleFavorite: (item) => run(libraryEdits.toggleFavorite(typeof item === "string" ? item : item.id)),
    setStatus: (ids, status) => run(libraryEdits.setStatus(ids, status)),
    deletePermanently: (ids) => run(libraryEdits.deletePermanently(ids)),
    emptyTrash: () => run(libraryEdits.emptyTrash()),
    moveItems: (ids, collection) => run(libraryEdits.moveItems(ids, collection, options.collections())),
    toggleCollection: (id, collection) => run(libraryEdits.toggleCollection(id, collection, options.collections())),
    toggleTag: (id, name) => run(libraryEdits.toggleTag(id, name)),
    indexItem: (id) => run(libraryEdits.indexItem(id)),
    setReminder: (id, time) => run(libraryEdits.setReminder(id, time, () => options.askPermission(), now)),
    clearReminder: (id) => run(libraryEdits.clearReminder(id)),
    saveCollection: (collection) => run(libraryEdits.saveCollection(collection)),
    deleteCollection: (id) => run(libraryEdits.deleteCollection(id)),
    createTag: (name) => run(libraryEdits.createTag(name)),
    renameTag: (oldName, newName) => run(libraryEdits.renameTag(oldName, newName)),
    deleteTag: (name) => run(libraryEdits.deleteTag(name)),
  };
}
