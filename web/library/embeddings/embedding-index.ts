// The page's gate in front of the native embedding index: metadata held in memory, and
// meaning search switched off for the rest of the page's life at the first failure.

export interface ItemEmbeddingMetadata {
  itemId: string;
  model: string;
  descriptionHash: string;
  changedAt: string;
  sha256: string;
}

export interface StoredItemEmbedding extends ItemEmbeddingMetadata {
  // The raw bytes of 512 little-endian float32 values.
  vector: Uint8Array;
}

export interface ItemEmbeddingMatch {
  itemId: string;
  confidence: number;
}

export interface EmbeddingStorage {
  initialize(): Promise<void>;
  readMetadata(): Promise<ItemEmbeddingMetadata[]>;
  upsert(embedding: StoredItemEmbedding): Promise<void>;
  remove(itemIds: string[]): Promise<void>;
  nearest?(queryVector: ArrayLike<number>, model: string, limit: number): Promise<ItemEmbeddingMatch[]>;
}

export const embeddingDimensions = 512;
const embeddingBytes = embeddingDimensions * 4;

export class EmbeddingIndex {
  private readonly storage: EmbeddingStorage;
  private readonly metadataByItem = new Map<string, ItemEmbeddingMetadata>();
  private available = false;

  constructor(storage: EmbeddingStorage) {
    this.storage = storage;
  }

  async initialize(): Promise<void> {
    try {
      await this.storage.initialize();
      const metadata = await this.storage.readMetadata();
      this.metadataByItem.clear();
      for (const entry of metadata) this.metadataByItem.set(entry.itemId, entry);
      this.available = true;
      console.info("🧠 Semantic embedding index ready.", { count: this.metadataByItem.size });
    } catch (error) {
      this.disable("⚠️ Semantic search index unavailable; using local text search.", error);
    }
  }

  isAvailable(): boolean {
    return this.available;
  }

  listMetadata(): ItemEmbeddingMetadata[] {
    return [...this.metadataByItem.values()];
  }

  /** What the index holds for the item, if anything. */
  metadataFor(itemId: string): ItemEmbeddingMetadata | undefined {
    return this.metadataByItem.get(itemId);
  }

  isCurrent(itemId: string, model: string, descriptionHash: string): boolean {
    const held = this.metadataByItem.get(itemId);
    return held !== undefined && held.model === model && held.descriptionHash === descriptionHash;
  }

  /** Whether meaning search can find the item: the index holds a vector for it. */
  holds(itemId: string): boolean {
    return this.metadataByItem.has(itemId);
  }

  hasVectorFor(itemId: string, descriptionHash: string): boolean {
    return this.metadataByItem.get(itemId)?.descriptionHash === descriptionHash;
  }

  async upsert(embedding: StoredItemEmbedding): Promise<void> {
    if (!this.available) return;
    if (embedding.vector.byteLength !== embeddingBytes) throw new Error("An item embedding must contain 512 values.");
    try {
      await this.storage.upsert(embedding);
    } catch (error) {
      this.disable(`⚠️ Saving the local embedding for ${embedding.itemId} failed; disabling semantic search.`, error);
      return;
    }
    const { itemId, model, descriptionHash, changedAt, sha256 } = embedding;
    this.metadataByItem.set(itemId, { itemId, model, descriptionHash, changedAt, sha256 });
    console.info("🧠 Item embedding saved to the local index.", { itemId, model });
  }

  async remove(itemIds: string[]): Promise<void> {
    if (!this.available || itemIds.length === 0) return;
    try {
      await this.storage.remove(itemIds);
    } catch (error) {
      this.disable("⚠️ Semantic search index removal failed; disabling semantic search.", error);
      return;
    }
    for (const id of itemIds) this.metadataByItem.delete(id);
  }

  async nearest(
    queryVector: ArrayLike<number>,
    model: string,
    limit: number,
    minimumSimilarity: number,
  ): Promise<ItemEmbeddingMatch[]> {
    if (!this.available) throw new Error("Semantic search index is unavailable.");
    if (queryVector.length !== embeddingDimensions) throw new Error("Semantic search needs 512-value vectors.");
    if (!this.storage.nearest) throw new Error("This library storage doesn't support semantic search.");
    let candidates: ItemEmbeddingMatch[];
    try {
      candidates = await this.storage.nearest(queryVector, model, limit);
    } catch (error) {
      this.disable("⚠️ Semantic search failed; disabling semantic search.", error);
      throw error;
    }
    const accepted = candidates.filter((match) => match.confidence >= minimumSimilarity);
    console.info("🔎 Applied semantic similarity cutoff.", {
      candidates: candidates.length,
      cutoff: minimumSimilarity,
      accepted: accepted.length,
    });
    return accepted;
  }

  private disable(message: string, error: unknown): void {
    this.available = false;
    this.metadataByItem.clear();
    console.warn(message, error);
  }
}
