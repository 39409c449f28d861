// The library folder as the record of truth: item records, the collection and tag maps, the
// device id and item files, read and written through the file access of the root "library".
import type { ChangeStamp } from "../record/change-stamp";
import { indentedJsonFile, indentedMapFile, parseJsonObjectInOrder } from "./folder-json";
import { itemFolderPath } from "../record/item-files";
import { ITEM_RECORD_KEYS, type ItemRecord } from "../record/item-record";
import type { LibraryFileAccess } from "../native-command-bridge";
import { shortId } from "../record/short-id";

// An item record as it lies in item.json: the record, its change stamp and the preparing mark.
export type StoredItemRecord = ItemRecord & { changedAt: ChangeStamp; preparing?: boolean };

export interface CollectionRecord {
  id: string;
  name: string;
  description: string;
  icon: string;
  createdAt: string;
  changedAt: ChangeStamp;
}

export interface TagRecord {
  name: string;
  changedAt: ChangeStamp;
}

export interface Tombstone {
  changedAt: ChangeStamp;
  deleted: true;
}

export type CollectionEntry = CollectionRecord | Tombstone;
export type TagEntry = TagRecord | Tombstone;
// Collection id → entry, in file order.
export type CollectionsMap = Map<string, CollectionEntry>;
// Tag key → entry, in file order.
export type TagsMap = Map<string, TagEntry>;

export type FolderFileAccess = Pick<LibraryFileAccess, "readText" | "writeText" | "readBytes" | "writeBytes" | "remove" | "list">;

export const itemsFolder = "items";
export const collectionsFile = "collections.json";
export const tagsFile = "tags.json";
export const deviceFile = ".local/device.json";

const collectionKeyOrder = ["id", "name", "description", "icon", "createdAt", "changedAt"];
const tagKeyOrder = ["name", "changedAt"];
const tombstoneKeyOrder = ["changedAt", "deleted"];
const recordReadConcurrency = 16;

export function isTombstone(entry: unknown): entry is Tombstone {
  return typeof entry === "object" && entry !== null && "deleted" in entry;
}

// The changed entries put over the current map: an existing key keeps its place, new keys
// follow in the order given.
export function mergeMapEntries<V>(current: ReadonlyMap<string, V>, changes: Iterable<readonly [string, V]>): Map<string, V> {
  const merged = new Map(current);
  for (const [key, value] of changes) merged.set(key, value);
  return merged;
}

function inKeyOrder(value: unknown, order: readonly string[]): unknown {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return value;
  const source = value as Record<string, unknown>;
  const ordered: Record<string, unknown> = {};
  for (const key of order) if (key in source) ordered[key] = source[key];
  for (const key of Object.keys(source)) if (!(key in ordered)) ordered[key] = source[key];
  return ordered;
}

function entryInKeyOrder(entry: unknown, recordOrder: readonly string[]): unknown {
  return inKeyOrder(entry, isTombstone(entry) ? tombstoneKeyOrder : recordOrder);
}

// The text of item.json: the record's keys in writer order, optional ones only when they have a
// value, then `changedAt`, then `preparing` while the item is being prepared. The hash of a
// captured file is never written. Nested objects keep the order validation gave them.
export function itemRecordFileText(record: StoredItemRecord): string {
  const source = record as unknown as Record<string, unknown>;
  const file: Record<string, unknown> = {};
  for (const key of ITEM_RECORD_KEYS) {
    if (key === "fileHash") continue;
    const value = source[key];
    if (value !== undefined && value !== null) file[key] = value;
  }
  file.changedAt = record.changedAt;
  if (record.preparing === true) file.preparing = true;
  return indentedJsonFile(file);
}

export function collectionsFileText(map: ReadonlyMap<string, CollectionEntry>): string {
  return indentedMapFile(new Map(Array.from(map, ([key, entry]) => [key, entryInKeyOrder(entry, collectionKeyOrder)])));
}

export function tagsFileText(map: ReadonlyMap<string, TagEntry>): string {
  return indentedMapFile(new Map(Array.from(map, ([key, entry]) => [key, entryInKeyOrder(entry, tagKeyOrder)])));
}

export function deviceFileText(deviceId: string): string {
  return JSON.stringify({ id: deviceId });
}

function readableJson(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

function compactTime(time: Date): string {
  return time.toISOString().replace(/[-:.]/g, "");
}

function entryAt(items: string[], at: number): string {
  return `${itemsFolder}/${items[at]}`;
}

export class LibraryFolder {
  readonly files: FolderFileAccess;

  constructor(files: FolderFileAccess) {
    this.files = files;
  }

  async readDeviceId(): Promise<string> {
    const text = await this.files.readText(deviceFile);
    const file = text === null ? undefined : readableJson(text);
    const id = typeof file === "object" && file !== null ? (file as Record<string, unknown>).id : undefined;
    if (typeof id === "string" && id !== "") return id;
    const deviceId = `dev_${shortId()}`;
    await this.files.writeText(deviceFile, deviceFileText(deviceId));
    return deviceId;
  }

  async writeItemRecord(record: StoredItemRecord): Promise<void> {
    await this.files.writeText(`${itemFolderPath(record)}/item.json`, itemRecordFileText(record));
  }

  async readItemRecord(itemId: string): Promise<StoredItemRecord | undefined> {
    const text = await this.readDecodableText(`${itemFolderPath({ id: itemId })}/item.json`);
    return text === null ? undefined : storedRecordOf(text, itemId);
  }

  // Every record under items/, in listing order. An entry that is a plain file, not a folder,
  // is skipped with a log line; a folder whose item.json can't be read fails the whole read.
  async readItemRecords(onRead?: (read: number, total: number) => void): Promise<StoredItemRecord[]> {
    const names = await this.files.list(itemsFolder);
    const found: (StoredItemRecord | undefined)[] = new Array(names.length);
    let next = 0;
    let read = 0;
    onRead?.(0, names.length);
    const worker = async () => {
      while (next < names.length) {
        const at = next++;
        found[at] = await this.readListedRecord(names, at);
        onRead?.(++read, names.length);
      }
    };
    await Promise.all(Array.from({ length: Math.min(recordReadConcurrency, names.length) }, worker));
    return found.filter((record): record is StoredItemRecord => record !== undefined);
  }

  private async readListedRecord(names: string[], at: number): Promise<StoredItemRecord | undefined> {
    try {
      const itemId = names[at];
      const text = await this.readListedText(`${itemFolderPath({ id: itemId })}/item.json`);
      return text === null ? undefined : storedRecordOf(text, itemId);
    } catch (error) {
      if (!(await this.isPlainFile(entryAt(names, at)))) throw error;
      console.warn(`⚠️ Skipped ${entryAt(names, at)}: it is a file, not an item folder.`);
      return undefined;
    }
  }

  // A listed folder nearly always holds its item.json, so its bytes are read and decoded here:
  // one parse of the record instead of the text command's JSON string and then the record. Any
  // failure (a missing file among them) is left to the text read, which tells them apart.
  private async readListedText(path: string): Promise<string | null> {
    let bytes: Uint8Array;
    try {
      bytes = await this.files.readBytes(path);
    } catch {
      return this.readDecodableText(path);
    }
    return utf8Text(bytes);
  }

  // Reading a folder as a file fails; reading a file succeeds.
  private async isPlainFile(path: string): Promise<boolean> {
    try {
      await this.files.readBytes(path);
      return true;
    } catch {
      return false;
    }
  }

  readItemFile(item: { id: string }, path: string): Promise<Uint8Array> {
    return this.files.readBytes(`${itemFolderPath(item)}/${path}`);
  }

  async writeItemFile(item: { id: string }, path: string, bytes: Uint8Array): Promise<void> {
    await this.files.writeBytes(`${itemFolderPath(item)}/${path}`, bytes);
  }

  // Bare names of the entries of the item's files folder.
  listItemFiles(item: { id: string }): Promise<string[]> {
    return this.files.list(`${itemFolderPath(item)}/files`);
  }

  async removeItemFolder(item: { id: string }): Promise<void> {
    await this.files.remove(itemFolderPath(item));
  }

  async readCollections(): Promise<CollectionsMap> {
    return (await this.readMap(collectionsFile)) as CollectionsMap;
  }

  async writeCollections(map: ReadonlyMap<string, CollectionEntry>): Promise<void> {
    await this.keepUnreadableMapAside(collectionsFile);
    await this.files.writeText(collectionsFile, collectionsFileText(map));
  }

  async readTags(): Promise<TagsMap> {
    return (await this.readMap(tagsFile)) as TagsMap;
  }

  async writeTags(map: ReadonlyMap<string, TagEntry>): Promise<void> {
    await this.keepUnreadableMapAside(tagsFile);
    await this.files.writeText(tagsFile, tagsFileText(map));
  }

  // A missing file, a file that is not UTF-8 or not JSON, or a value that is not an object
  // reads as empty.
  private async readMap(path: string): Promise<Map<string, unknown>> {
    const text = await this.readDecodableText(path);
    return (text === null ? null : parseJsonObjectInOrder(text)) ?? new Map();
  }

  // The file's text, or null when it is missing or its bytes are not UTF-8 (the text command
  // refuses those). Any other failure of the read passes on unchanged.
  private async readDecodableText(path: string): Promise<string | null> {
    try {
      return await this.files.readText(path);
    } catch (error) {
      let bytes: Uint8Array;
      try {
        bytes = await this.files.readBytes(path);
      } catch {
        throw error;
      }
      if (isUtf8(bytes)) throw error;
      return null;
    }
  }

  // A map file that exists but reads as no map is copied aside before it is replaced, so that
  // none of its entries is lost to a map built from nothing.
  private async keepUnreadableMapAside(path: string): Promise<void> {
    let bytes: Uint8Array;
    try {
      const text = await this.files.readText(path);
      if (text === null || parseJsonObjectInOrder(text) !== null) return;
      bytes = new TextEncoder().encode(text);
    } catch {
      bytes = await this.files.readBytes(path);
    }
    const taken = new Set(await this.files.list(""));
    const stem = path.replace(/\.json$/, "");
    const base = `${stem}.unreadable-${compactTime(new Date())}`;
    let aside = `${base}.json`;
    for (let n = 2; taken.has(aside); n++) aside = `${base}-${n}.json`;
    await this.files.writeBytes(aside, bytes);
    console.warn(`⚠️ ${path} couldn't be read; kept it as ${aside} before writing a new one.`);
  }
}

// Keeps a leading byte-order mark, as the text command does.
const strictUtf8 = new TextDecoder("utf-8", { fatal: true, ignoreBOM: true });

// The bytes as text, or null when they are not UTF-8.
function utf8Text(bytes: Uint8Array): string | null {
  try {
    return strictUtf8.decode(bytes);
  } catch {
    return null;
  }
}

function isUtf8(bytes: Uint8Array): boolean {
  return utf8Text(bytes) !== null;
}

function storedRecordOf(text: string, itemId: string): StoredItemRecord | undefined {
  const record = readableJson(text);
  if (typeof record !== "object" || record === null || Array.isArray(record)) return undefined;
  const fields = record as Record<string, unknown>;
  if (fields.id !== itemId || typeof fields.changedAt !== "string") return undefined;
  return record as StoredItemRecord;
}
