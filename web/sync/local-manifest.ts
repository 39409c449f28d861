// The local side of a run, in the cloud manifest's shape: built anew from the library index
// and folder at the start of every run, never stored.
import { and, asc, eq, gt, isNull } from "drizzle-orm";
import { deletions, items } from "../library/database/schema";
import { decodeItemEmbedding } from "../library/folder/embedding-file";
import { embeddingFilePath } from "../library/record/item-files";
import type { LibraryStorage } from "../library/repositories/item-repository";
import { sha256Hex } from "../library/sha256";
import { emptyManifest, type CloudManifest } from "./cloud-manifest";

const rowsPerRead = 2_000;

export async function buildLocalManifest(storage: LibraryStorage): Promise<CloudManifest> {
  const { database, folder, embeddingIndex } = storage;
  await database.waitForPendingWrites();
  const manifest = emptyManifest();
  // In pages of rows, so that no one answer of a large library holds the page's thread.
  for (let after = ""; ; ) {
    const rows = await database.queries
      .select({ id: items.id, changedAt: items.changedAt })
      .from(items)
      .where(and(isNull(items.preparationState), gt(items.id, after)))
      .orderBy(asc(items.id))
      .limit(rowsPerRead);
    for (const row of rows) manifest.items.set(row.id, row.changedAt);
    if (rows.length < rowsPerRead) break;
    after = rows[rows.length - 1].id;
  }
  for (let after = ""; ; ) {
    const rows = await database.queries
      .select({ id: deletions.entityId, changedAt: deletions.changedAt })
      .from(deletions)
      .where(and(eq(deletions.entity, "item"), gt(deletions.entityId, after)))
      .orderBy(asc(deletions.entityId))
      .limit(rowsPerRead);
    for (const row of rows) manifest.deleted.set(row.id, row.changedAt);
    if (rows.length < rowsPerRead) break;
    after = rows[rows.length - 1].id;
  }

  if (embeddingIndex.isAvailable()) {
    for (const id of manifest.items.keys()) {
      const entry = embeddingIndex.metadataFor(id);
      if (entry) manifest.embeddings.set(id, { changedAt: entry.changedAt, sha256: entry.sha256 });
    }
  } else {
    for (const id of manifest.items.keys()) {
      try {
        const bytes = await folder.readItemFile({ id }, embeddingFilePath);
        const embedding = await decodeItemEmbedding(id, bytes);
        if (embedding) manifest.embeddings.set(id, { changedAt: embedding.changedAt, sha256: await sha256Hex(bytes) });
      } catch {
        // No readable embedding: the item has none in this manifest.
      }
    }
  }
  manifest.collections = await folder.readCollections();
  manifest.tags = await folder.readTags();
  return manifest;
}

// The item's stamp in the index right now: its row's, else its tombstone's, else "".
export async function currentLocalStamp(storage: LibraryStorage, id: string): Promise<string> {
  const [row] = await storage.database.queries.select({ changedAt: items.changedAt }).from(items).where(eq(items.id, id));
  if (row) return row.changedAt;
  const [tombstone] = await storage.database.queries
    .select({ changedAt: deletions.changedAt })
    .from(deletions)
    .where(and(eq(deletions.entity, "item"), eq(deletions.entityId, id)));
  return tombstone?.changedAt ?? "";
}
