// What cloud input may name: item ids and item file names reach file paths, so anything else
// is skipped.
import { isItemFilePath } from "../library/record/item-files";

const ITEM_ID = /^[A-Za-z0-9_-]+$/;

export function isSyncedItemId(id: string): boolean {
  return ITEM_ID.test(id);
}

// A name of an item's files folder that travels in a record's `files`: the item-file rule,
// never a half-written ".partial" and never the embedding, which travels on its own.
export function isSyncedFileName(name: string): boolean {
  return isItemFilePath(`files/${name}`) && !name.endsWith(".partial") && name !== "embedding.json";
}
