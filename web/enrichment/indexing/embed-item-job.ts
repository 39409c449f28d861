// The embed-item job: keeps one current vector per item in the embedding index. A vector that
// another device synced in the item's embedding.json is taken as it is; the provider is asked
// only when none matches, and the file is written before the index.
import { newChangeStamp } from "../../library/record/change-stamp";
import { decodeItemEmbedding, encodeItemEmbedding } from "../../library/folder/embedding-file";
import { itemEmbeddingText } from "../../library/record/item-embedding-text";
import { nextTask, ROWS_BETWEEN_PAUSES } from "../../library/page-pauses";
import { createLogger, type Logger } from "../../library/logger";
import { sha256Hex } from "../../library/sha256";
import type { JobBody } from "../job-table";
import type { ProviderRefusal } from "./provider-refusal";

export const EMBEDDING_FILE = "files/embedding.json";

export type EmbedOutcome =
  | "skipped"
  | "current"
  | "imported"
  | "removed"
  | "needs-network"
  | "provider-busy"
  | "provider-failure"
  | "embedded";

export interface EmbedItemOptions {
  refusal: ProviderRefusal;
  logger?: Logger;
}

// The description hash of each item's embedding text, computed again only when the text changes.
function textHashes() {
  const known = new Map<string, { text: string; hash: string }>();
  return {
    async of(itemId: string, text: string): Promise<string> {
      const entry = known.get(itemId);
      if (entry && entry.text === text) return entry.hash;
      const hash = await sha256Hex(text);
      known.set(itemId, { text, hash });
      return hash;
    },
  };
}

export function embedItemBody(options: EmbedItemOptions): JobBody<{ itemId: string }, EmbedOutcome> {
  const log = options.logger ?? createLogger("embed-item");
  const { refusal } = options;
  const hashes = textHashes();

  return {
    async findWaiting({ library, app }) {
      if (!app.hasFinishedFirstCloudSync() || !library.embeddingIndex.isAvailable()) return [];
      const { embeddingModel, hasAi } = await app.readAi();
      const waiting: { itemId: string }[] = [];
      for (const [at, item] of (await library.items.listItemsToEmbed()).entries()) {
        if (at > 0 && at % ROWS_BETWEEN_PAUSES === 0) await nextTask();
        const entry = library.embeddingIndex.metadataFor(item.id);
        // With AI off a run changes only a vector the index holds (replaced by a synced one, or
        // removed); items without one wait until AI is on, when a synced vector is still taken.
        if (!hasAi && !entry) continue;
        const hash = await hashes.of(item.id, item.embeddingText);
        if (entry && entry.model === embeddingModel && entry.descriptionHash === hash) continue;
        waiting.push({ itemId: item.id });
      }
      if (waiting.length > 0) log.info("🔎 Found items needing a vector.", { count: waiting.length });
      return waiting;
    },

    async run({ itemId }, { library, app, signal, isOnline }) {
      const index = library.embeddingIndex;
      if (!index.isAvailable()) return "skipped";
      const [item] = await library.items.getItemsByIds([itemId]);
      const text = item ? itemEmbeddingText(item) : undefined;
      if (!item || text === undefined) return "skipped";
      const ai = await app.readAi();
      const model = ai.embeddingModel;
      const descriptionHash = await sha256Hex(text);
      if (index.isCurrent(itemId, model, descriptionHash)) return "current";

      const bytes = await library.items.readItemFile(item, EMBEDDING_FILE).catch(() => null);
      const synced = bytes ? await decodeItemEmbedding(itemId, bytes) : null;
      if (synced && synced.model === model && synced.descriptionHash === descriptionHash) {
        await index.upsert(synced);
        return "imported";
      }
      if (!ai.hasAi) {
        if (index.holds(itemId)) await index.remove([itemId]);
        return "removed";
      }
      if (!isOnline()) return "needs-network";
      // Refused before: not sent again until the mark clears.
      if (refusal.isParked()) return "skipped";

      let vector: number[];
      try {
        vector = await ai.embedSearchText(text, signal);
      } catch (error) {
        if (signal.aborted) return "skipped";
        if (app.isAiProviderBusy(error)) return "provider-busy";
        if (app.isAiProviderFailure(error)) return "provider-failure";
        throw error;
      }
      if (signal.aborted) return "skipped";
      refusal.clear();
      const encoded = await encodeItemEmbedding(itemId, model, descriptionHash, newChangeStamp(library.deviceId), vector);
      await library.items.writeItemFile(item, EMBEDDING_FILE, encoded.bytes);
      if (signal.aborted) return "skipped";
      await index.upsert(encoded.embedding);
      return "embedded";
    },

    onSuccess({ itemId }, outcome) {
      if (outcome === "provider-failure") {
        log.warn("🔑 The AI provider refused; embedding waits for a working key.", { itemId });
        refusal.park();
      } else if (outcome === "provider-busy") {
        log.warn("⏳ The AI provider is busy; embedding tries again in a moment.", { itemId });
      }
    },

    onFailure({ itemId }, { error, isTimeout, durationMs }) {
      if (isTimeout) log.warn("⏱️ Embedding ran out of time; it's tried again later.", { itemId, durationMs });
      else log.error("❌ Embedding failed.", error, { itemId, durationMs });
    },

    async onIdle({ app }) {
      await app.refreshSemanticSearch();
      app.syncChanges?.();
    },
  };
}
