// One pass of the sync engine: collections and tags, then every item id in batches of 25 with
// 4 tasks at a time, then at most 200 changed embeddings. The greater stamp wins the whole item;
// deletions travel as tombstones. Every local write goes through the write queue with the
// origin "sync" and first checks that the item hasn't changed on this device since the run
// read it.
import { and, eq } from "drizzle-orm";
import { compareChangeStamps, isChangeStamp, type ChangeStamp } from "../library/record/change-stamp";
import { deletions } from "../library/database/schema";
import { decodeItemEmbedding } from "../library/folder/embedding-file";
import type { StoredItemEmbedding } from "../library/embeddings/embedding-index";
import { type CollectionEntry, type CollectionsMap, type TagEntry } from "../library/folder/folder-records";
import { embeddingFilePath } from "../library/record/item-files";
import { ItemRepository, type LibraryStorage } from "../library/repositories/item-repository";
import {
  applyCollectionEntries,
  applyTagEntries,
  dropEmptyDuplicateCollections,
  usableCollectionEntry,
  usableTagEntry,
} from "../library/folder/library-entries";
import { sha256Hex } from "../library/sha256";
import { entryStamp, itemStamp, mergeFreshManifest, type CloudManifest, type ManifestEmbedding } from "./cloud-manifest";
import type { CloudLibrary } from "./cloud-library";
import { currentLocalStamp } from "./local-manifest";
import { isSyncedFileName, isSyncedItemId } from "./sync-names";
import { runPooled } from "./task-pool";

export const itemBatchSize = 25;
export const tasksAtATime = 4;
export const embeddingsPerRun = 200;
// The manifest is saved when the uploads since the last save reach 1/10 of its entries.
export const manifestShareBeforeSave = 10;

export interface Transferred {
  uploaded: number;
  downloaded: number;
}

export type EmbeddingDownload = "not-in-cloud" | "not-matching-yet" | "saved";

const embeddingName = "embedding.json";

// Walks over a large library's entries let the page's other work in this often.
const entriesBetweenPauses = 10_000;
const pause = () => new Promise<void>((done) => setTimeout(done, 0));

// Ends one item's work for this run without failing the run.
class ItemSkipped extends Error {}

interface LocalEmbedding {
  bytes: Uint8Array;
  embedding: StoredItemEmbedding;
}

export class LibrarySyncRun {
  readonly localLibrary: LibraryStorage;
  readonly cloudLibrary: CloudLibrary;
  readonly cloudManifest: CloudManifest;
  readonly localManifest: CloudManifest;
  readonly onItemsArrived?: () => void;
  readonly transferred: Transferred = { uploaded: 0, downloaded: 0 };
  hasUnsavedUploads = false;
  // Records and deletions sent since the manifest was last saved.
  uploadsSinceSave = 0;
  // SHA-256 of the manifest bytes last read or written by this run.
  private cloudManifestSha256: string;
  // Local items and collection or tag entries whose stamp is not a change stamp: left alone.
  private readonly malformedLocalStamps: string[] = [];
  // The local stamps as the run read them.
  private readonly localStampsAtStart = new Map<string, ChangeStamp>();
  private readonly repository: ItemRepository;

  constructor(
    localLibrary: LibraryStorage,
    cloudLibrary: CloudLibrary,
    cloudManifest: CloudManifest,
    cloudManifestSha256: string,
    localManifest: CloudManifest,
    onItemsArrived?: () => void,
  ) {
    this.localLibrary = localLibrary;
    this.cloudLibrary = cloudLibrary;
    this.cloudManifest = cloudManifest;
    this.cloudManifestSha256 = cloudManifestSha256;
    this.localManifest = localManifest;
    this.onItemsArrived = onItemsArrived;
    this.repository = new ItemRepository(localLibrary);
  }

  async run(): Promise<Transferred> {
    await this.noteLocalStamps();
    await this.syncCollectionsAndTags();
    const ids = await this.itemIds();
    for (let start = 0; start < ids.length; start += itemBatchSize) {
      const downloadedBefore = this.transferred.downloaded;
      await runPooled(ids.slice(start, start + itemBatchSize), tasksAtATime, (id) => this.syncItem(id));
      if (this.uploadsSinceSave >= this.uploadsPerSave()) await this.saveCloudManifestIfChanged();
      if (this.transferred.downloaded > downloadedBefore) this.tellItemsArrived();
    }
    await this.syncChangedEmbeddings();
    await this.saveCloudManifestIfChanged();
    if (this.malformedLocalStamps.length > 0) {
      console.warn("⚠️ Sync left alone local records whose stamp isn't a change stamp.", {
        keys: this.malformedLocalStamps.slice(0, 20),
        count: this.malformedLocalStamps.length,
      });
    }
    return { ...this.transferred };
  }

  private async noteLocalStamps(): Promise<void> {
    let counted = 0;
    for (const map of [this.localManifest.items, this.localManifest.deleted]) {
      for (const [id, stamp] of map) {
        if (!this.localStampsAtStart.has(id)) this.localStampsAtStart.set(id, stamp);
        if (++counted % entriesBetweenPauses === 0) await pause();
      }
    }
  }

  private async itemIds(): Promise<string[]> {
    const seen = new Set<string>();
    const ids: string[] = [];
    const refused: string[] = [];
    let counted = 0;
    for (const map of [this.cloudManifest.items, this.cloudManifest.deleted, this.localManifest.items, this.localManifest.deleted]) {
      for (const id of map.keys()) {
        if (++counted % entriesBetweenPauses === 0) await pause();
        if (seen.has(id)) continue;
        seen.add(id);
        if (isSyncedItemId(id)) ids.push(id);
        else refused.push(id);
      }
    }
    if (refused.length > 0) console.warn("⚠️ Skipped item ids that can't name a folder.", { ids: refused.slice(0, 20), count: refused.length });
    return ids;
  }

  private tellItemsArrived(): void {
    try {
      this.onItemsArrived?.();
    } catch (error) {
      console.error("❌ Refreshing the views after a sync batch failed.", error);
    }
  }

  private writeForSync<T>(task: () => Promise<T>): Promise<T> {
    return this.localLibrary.database.enqueueWrite(task, "sync");
  }

  // Inside a queued write: whether the item's stamp on this device is still the one the run read.
  private async unchangedLocally(id: string): Promise<boolean> {
    return (await currentLocalStamp(this.localLibrary, id)) === (this.localStampsAtStart.get(id) ?? "");
  }

  // --- Collections and tags.

  async syncCollectionsAndTags(): Promise<void> {
    const cloudCollections = usableMap(this.cloudManifest.collections, usableCollectionEntry, "collections");
    const cloudTags = usableMap(this.cloudManifest.tags, usableTagEntry, "tags");
    const local = this.localManifest;
    const tombstones = await this.writeForSync(() =>
      dropEmptyDuplicateCollections(this.localLibrary, local.collections as CollectionsMap, cloudCollections),
    );
    for (const [id, tombstone] of tombstones) local.collections.set(id, tombstone);

    const newer = <E>(from: ReadonlyMap<string, E>, than: ReadonlyMap<string, unknown>) =>
      [...from].filter(([key, entry]) => compareChangeStamps(entryStamp(entry), entryStamp(than.get(key))) > 0);
    const wellStamped = <E>(from: ReadonlyMap<string, E>, section: string) =>
      new Map(
        [...from].filter(([key, entry]) => {
          if (isChangeStamp(entryStamp(entry))) return true;
          this.malformedLocalStamps.push(`${section}/${key}`);
          return false;
        }),
      );
    const collectionUploads = newer(wellStamped(local.collections, "collections"), this.cloudManifest.collections);
    const tagUploads = newer(wellStamped(local.tags, "tags"), this.cloudManifest.tags);
    const collectionDownloads = newer(cloudCollections, local.collections);
    const tagDownloads = newer(cloudTags, local.tags);

    const downloaded = await this.writeForSync(async () => {
      // Entries saved on this device since the run read them stay as they are.
      const [nowCollections, nowTags] = await Promise.all([this.localLibrary.folder.readCollections(), this.localLibrary.folder.readTags()]);
      const collections = newer(new Map(collectionDownloads), nowCollections) as [string, CollectionEntry][];
      const tags = newer(new Map(tagDownloads), nowTags) as [string, TagEntry][];
      await applyCollectionEntries(this.localLibrary, collections);
      await applyTagEntries(this.localLibrary, tags);
      return collections.length + tags.length;
    });

    for (const [key, entry] of collectionUploads) this.cloudManifest.collections.set(key, entry);
    for (const [key, entry] of tagUploads) this.cloudManifest.tags.set(key, entry);
    const uploaded = collectionUploads.length + tagUploads.length;
    this.transferred.uploaded += uploaded;
    if (uploaded > 0) this.hasUnsavedUploads = true;
    this.transferred.downloaded += downloaded;
  }

  // --- Items.

  async syncItem(id: string): Promise<void> {
    const localStamp = itemStamp(this.localManifest, id);
    const cloudStamp = itemStamp(this.cloudManifest, id);
    // A hand-edited local stamp is neither sent (every device would skip it) nor compared.
    if (localStamp !== "" && !isChangeStamp(localStamp)) {
      this.malformedLocalStamps.push(id);
      return;
    }
    const order = compareChangeStamps(localStamp, cloudStamp);
    try {
      if (order > 0) await this.uploadItem(id);
      else if (order < 0 && this.cloudManifest.deleted.has(id)) await this.removeDeletedItem(id, cloudStamp);
      else if (order < 0) await this.downloadItem(id, cloudStamp);
    } catch (error) {
      if (!(error instanceof ItemSkipped)) throw error;
      console.warn(`⚠️ Sync skipped an item for now: ${error.message}`, { itemId: id });
    }
  }

  async uploadItem(id: string): Promise<void> {
    const deletion = this.localManifest.deleted.get(id);
    if (deletion !== undefined) return this.uploadDeletion(id, deletion);

    const record = await this.readLocalRecord(id);
    if (!record) return;
    const listed = await this.localLibrary.folder.listItemFiles({ id });
    const names = listed.filter(isSyncedFileName);
    const inCloud = this.cloudManifest.items.has(id) ? new Set(await this.cloudLibrary.listItemFileNames(id)) : new Set<string>();
    for (const name of names) {
      if (inCloud.has(name)) continue;
      const bytes = await this.localLibrary.folder.readItemFile({ id }, `files/${name}`);
      await this.cloudLibrary.uploadItemFile(id, name, bytes);
    }
    await this.uploadEmbedding(id, listed);
    const { files: _files, ...fields } = record;
    await this.cloudLibrary.uploadItemRecord({ ...fields, id, files: names });
    this.cloudManifest.items.set(id, record.changedAt as string);
    this.cloudManifest.deleted.delete(id);
    this.countUpload();
  }

  // The local item.json as written, when it is a settled record of this id.
  private async readLocalRecord(id: string): Promise<Record<string, unknown> | null> {
    let text: string | null;
    try {
      text = await this.localLibrary.folder.files.readText(`items/${id}/item.json`);
    } catch {
      return null;
    }
    if (text === null) return null;
    let record: unknown;
    try {
      record = JSON.parse(text);
    } catch {
      return null;
    }
    if (typeof record !== "object" || record === null || Array.isArray(record)) return null;
    const fields = record as Record<string, unknown>;
    if (fields.id !== id || typeof fields.changedAt !== "string" || fields.preparing === true) return null;
    return fields;
  }

  // The local tombstone stays: another cloud this library syncs with later may still list the
  // item, and the tombstone is what keeps it from coming back from there.
  async uploadDeletion(id: string, stamp: ChangeStamp): Promise<void> {
    if (this.cloudManifest.items.has(id)) {
      await this.cloudLibrary.deleteItem(id);
      this.cloudManifest.items.delete(id);
      this.cloudManifest.deleted.set(id, stamp);
      this.countUpload();
    } else if (this.cloudManifest.deleted.has(id)) {
      // The cloud holds an older deletion of the item: it takes the newer stamp.
      this.cloudManifest.deleted.set(id, stamp);
      this.countUpload();
    }
    this.cloudManifest.embeddings.delete(id);
  }

  async downloadItem(id: string, cloudStamp: ChangeStamp): Promise<void> {
    const cloudRecord = await this.cloudLibrary.downloadItemRecord(id);
    if (!cloudRecord) return;
    if (cloudRecord.id !== id) throw new ItemSkipped("its cloud record names another item");
    if (!isChangeStamp(cloudRecord.changedAt)) throw new ItemSkipped("its cloud record's stamp isn't a change stamp");
    if (cloudRecord.changedAt !== cloudStamp) return;
    const { files, preparing: _preparing, ...fields } = cloudRecord;
    const names = Array.isArray(files) ? files : [];
    if (!names.every((name) => typeof name === "string" && (name === embeddingName || isSyncedFileName(name)))) {
      throw new ItemSkipped("its cloud record names a file that can't be kept");
    }
    if (!this.repository.isStorableItemRecord(fields)) return;

    const present = new Set(await this.localLibrary.folder.listItemFiles({ id }));
    for (const name of names as string[]) {
      if (name === embeddingName || present.has(name)) continue;
      const bytes = await this.cloudLibrary.downloadItemFile(id, name);
      if (bytes === null) return;
      const written = await this.writeForSync(async () => {
        if (!(await this.unchangedLocally(id))) return false;
        await this.localLibrary.folder.writeItemFile({ id }, `files/${name}`, bytes);
        return true;
      });
      if (!written) return;
    }

    const cloudEmbedding = this.cloudManifest.embeddings.get(id);
    if (cloudEmbedding && cloudEmbedding.sha256 !== this.localManifest.embeddings.get(id)?.sha256) {
      if ((await this.downloadEmbedding(id, cloudEmbedding)) === "not-matching-yet") return;
    }

    const saved = await this.writeForSync(async () => {
      if (!(await this.unchangedLocally(id))) return false;
      await this.repository.writeItemRecords([{ ...(fields as object), changedAt: cloudStamp } as never]);
      return true;
    });
    if (!saved) return;
    this.localManifest.items.set(id, cloudStamp);
    this.localManifest.deleted.delete(id);
    this.localStampsAtStart.set(id, cloudStamp);
    if (cloudEmbedding) this.localManifest.embeddings.set(id, cloudEmbedding);
    this.transferred.downloaded++;
  }

  async removeDeletedItem(id: string, cloudStamp: ChangeStamp): Promise<void> {
    const localDeletion = this.localManifest.deleted.get(id);
    if (localDeletion !== undefined) {
      await this.adoptDeletionStamp(id, localDeletion, cloudStamp);
      return;
    }
    if (!this.localManifest.items.has(id)) {
      // Asked of the index only when its metadata holds something for the item.
      const index = this.localLibrary.embeddingIndex;
      if (index.isAvailable() && index.holds(id)) await this.writeForSync(() => index.remove([id]));
      return;
    }
    const { database } = this.localLibrary;
    const removed = await this.writeForSync(async () => {
      if (!(await this.unchangedLocally(id))) return false;
      const tombstone = database.queries
        .insert(deletions)
        .values({ entity: "item", entityId: id, changedAt: cloudStamp })
        .onConflictDoUpdate({ target: [deletions.entity, deletions.entityId], set: { changedAt: cloudStamp } });
      await database.executeTransaction([...(await this.repository.removeItemsFromLibrary([id])), tombstone]);
      return true;
    });
    if (!removed) return;
    this.localManifest.items.delete(id);
    this.localManifest.embeddings.delete(id);
    this.cloudManifest.embeddings.delete(id);
    this.localManifest.deleted.set(id, cloudStamp);
    this.localStampsAtStart.set(id, cloudStamp);
    this.transferred.downloaded++;
  }

  // The local tombstone takes the cloud's newer deletion stamp, unless the item has been
  // stamped again on this device meanwhile.
  private async adoptDeletionStamp(id: string, localStamp: ChangeStamp, cloudStamp: ChangeStamp): Promise<void> {
    const { database } = this.localLibrary;
    await this.writeForSync(() =>
      database.executeTransaction([
        database.queries
          .update(deletions)
          .set({ changedAt: cloudStamp })
          .where(and(eq(deletions.entity, "item"), eq(deletions.entityId, id), eq(deletions.changedAt, localStamp))),
      ]),
    );
    this.localManifest.deleted.set(id, cloudStamp);
  }

  // --- Embeddings.

  async syncChangedEmbeddings(): Promise<void> {
    const local = this.localManifest;
    const cloud = this.cloudManifest;
    const ids: string[] = [];
    let counted = 0;
    // The cloud's entries, then the local ones the cloud doesn't list.
    walk: for (const [from, skipped] of [
      [cloud.embeddings, null],
      [local.embeddings, cloud.embeddings],
    ] as const) {
      for (const id of from.keys()) {
        if (++counted % entriesBetweenPauses === 0) await pause();
        if (skipped?.has(id)) continue;
        if (!local.items.has(id) || local.deleted.has(id) || !isSyncedItemId(id)) continue;
        if (local.embeddings.get(id)?.changedAt === cloud.embeddings.get(id)?.changedAt) continue;
        ids.push(id);
        if (ids.length === embeddingsPerRun) break walk;
      }
    }
    await runPooled(ids, tasksAtATime, async (id) => {
      try {
        await this.syncEmbedding(id);
      } catch (error) {
        if (!(error instanceof ItemSkipped)) throw error;
        console.warn(`⚠️ Sync skipped an embedding for now: ${error.message}`, { itemId: id });
      }
    });
  }

  async syncEmbedding(id: string): Promise<void> {
    const localStamp = this.localManifest.embeddings.get(id)?.changedAt ?? "";
    const cloudEntry = this.cloudManifest.embeddings.get(id);
    const order = compareChangeStamps(localStamp, cloudEntry?.changedAt ?? "");
    if (order > 0) {
      if (await this.uploadEmbedding(id)) this.countUpload();
    } else if (order < 0 && cloudEntry) {
      if ((await this.downloadEmbedding(id, cloudEntry)) === "saved") {
        this.localManifest.embeddings.set(id, cloudEntry);
        this.transferred.downloaded++;
      }
    }
  }

  async uploadEmbedding(id: string, listed?: readonly string[]): Promise<boolean> {
    const local = await this.readLocalEmbedding(id, listed);
    if (!local) {
      if (this.localManifest.embeddings.has(id)) {
        this.localManifest.embeddings.delete(id);
        await this.localLibrary.embeddingIndex.remove([id]);
      }
      return false;
    }
    const stamp = { changedAt: local.embedding.changedAt, sha256: local.embedding.sha256 };
    const uploads = this.cloudManifest.embeddings.get(id)?.sha256 !== stamp.sha256;
    if (uploads) await this.cloudLibrary.uploadItemFile(id, embeddingName, local.bytes);
    this.localManifest.embeddings.set(id, stamp);
    this.cloudManifest.embeddings.set(id, stamp);
    return uploads;
  }

  // The item's valid embedding.json, put into the index when the index holds another; null when
  // there is none or it isn't valid. A file that is there but can't be read skips the item.
  async readLocalEmbedding(id: string, listed?: readonly string[]): Promise<LocalEmbedding | null> {
    const names = listed ?? (await this.localLibrary.folder.listItemFiles({ id }));
    if (!names.includes(embeddingName)) return null;
    let bytes: Uint8Array;
    try {
      bytes = await this.localLibrary.folder.readItemFile({ id }, embeddingFilePath);
    } catch (error) {
      throw new ItemSkipped(`its embedding.json couldn't be read (${String(error)})`);
    }
    const embedding = await decodeItemEmbedding(id, bytes);
    if (!embedding) return null;
    const index = this.localLibrary.embeddingIndex;
    if (index.isAvailable() && index.metadataFor(id)?.sha256 !== embedding.sha256) await index.upsert(embedding);
    return { bytes, embedding };
  }

  async downloadEmbedding(id: string, entry: ManifestEmbedding): Promise<EmbeddingDownload> {
    const bytes = await this.cloudLibrary.downloadItemFile(id, embeddingName);
    if (bytes === null) return "not-in-cloud";
    const embedding = await decodeItemEmbedding(id, bytes);
    if (!embedding || (await sha256Hex(bytes)) !== entry.sha256 || embedding.changedAt !== entry.changedAt) return "not-matching-yet";
    const saved = await this.writeForSync(async () => {
      if (!(await this.unchangedLocally(id))) return false;
      await this.localLibrary.folder.writeItemFile({ id }, embeddingFilePath, bytes);
      await this.localLibrary.embeddingIndex.upsert(embedding);
      return true;
    });
    return saved ? "saved" : "not-matching-yet";
  }

  // --- The manifest and the counters.

  // Before the upload, a manifest that another device saved since this run read it is merged
  // in, so that neither device drops the other's records or deletions.
  async saveCloudManifestIfChanged(): Promise<void> {
    if (!this.hasUnsavedUploads) return;
    this.hasUnsavedUploads = false;
    this.uploadsSinceSave = 0;
    const fresh = await this.cloudLibrary.downloadManifestUnless(this.cloudManifestSha256);
    if (fresh) await mergeFreshManifest(this.cloudManifest, fresh.manifest);
    this.cloudManifestSha256 = await this.cloudLibrary.uploadManifest(this.cloudManifest);
  }

  countUpload(): void {
    this.transferred.uploaded++;
    this.uploadsSinceSave++;
    this.hasUnsavedUploads = true;
  }

  // The manifest is saved once the uploads since the last save reach a tenth of it (and at
  // least a batch), so the manifest bytes a run moves stay within a small multiple of its final
  // size however large the library; an interrupted run sends again at most that many items.
  uploadsPerSave(): number {
    const listed = this.cloudManifest.items.size + this.cloudManifest.deleted.size;
    return Math.max(itemBatchSize, Math.ceil(listed / manifestShareBeforeSave));
  }
}

// The entries of a cloud map that the library can hold; the others are left where they are.
function usableMap<E>(map: ReadonlyMap<string, unknown>, usable: (entry: unknown) => E | undefined, name: string): Map<string, E> {
  const kept = new Map<string, E>();
  const skipped: string[] = [];
  for (const [key, entry] of map) {
    const read = usable(entry);
    if (read === undefined) skipped.push(key);
    else kept.set(key, read);
  }
  if (skipped.length > 0) console.warn(`⚠️ Sync skipped cloud ${name} that can't be read.`, { keys: skipped.slice(0, 20) });
  return kept;
}
