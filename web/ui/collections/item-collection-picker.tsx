// One item's collections picker, as the inspector's Collections section and the item's context
// menu show it: the collections in picking order with the item's own marked, a pick moving the
// item in or out and counting as that collection's latest use, a typed new name making one.
import { useSyncExternalStore } from "react";
import type { CollectionSummary } from "../../library/repositories/collection-repository";
import { useLibraryContext } from "../../library/library-context";
import { shortId } from "../../library/record/short-id";
import { ItemPicker, type PickerEntry } from "../cards/item-picker";
import { collectionPickerOrder } from "../cards/picker-ranking";
import { collectionBrowserSetting, markCollectionUsed } from "../views/collection-settings";
import { FolderMark } from "./folder-mark";

// The collection browser's settings as the inspector and the item menus read and mark them.
export const collectionSettings = collectionBrowserSetting();

export function useCollectionSettings() {
  return useSyncExternalStore(
    (listener) => collectionSettings.subscribe(() => listener()),
    () => collectionSettings.read(),
    () => collectionSettings.read(),
  );
}

export function useItemCollections(item: { id: string; collectionIds: readonly string[] }) {
  const { library } = useLibraryContext();
  const { recent } = useCollectionSettings();
  const { collections, overview } = library;
  const toggle = (collection: CollectionSummary) => {
    collectionSettings.write(markCollectionUsed(collectionSettings.read(), collection.id));
    void library.toggleCollection(item.id, collection);
  };
  const entries: PickerEntry[] = collectionPickerOrder(collections, recent, overview.collectionActivity).map((collection) => ({
    id: collection.id,
    name: collection.name,
    count: overview.collectionCounts[collection.id] ?? 0,
    mark: <FolderMark collectionId={collection.id} />,
    picked: item.collectionIds.includes(collection.id),
  }));
  return { collections, entries, toggle };
}

export function ItemCollectionPicker({
  collections,
  entries,
  toggle,
  placeholder = "Find or create a collection",
}: ReturnType<typeof useItemCollections> & { placeholder?: string }) {
  return (
    <ItemPicker
      entries={entries}
      placeholder={placeholder}
      emptyText={collections.length === 0 ? "No collections yet. Type a name to make one." : "No collection by that name"}
      onPick={(entry) => {
        const collection = collections.find((candidate) => candidate.id === entry.id);
        if (collection) toggle(collection);
      }}
      onCreate={(name) => toggle({ id: shortId(), name, description: "", icon: "folder" })}
    />
  );
}
