// The index-item job: items marked "indexing" (and "waiting" ones when AI is on) last changed
// here are described by the model; provider trouble never marks an item failed.
import type { LibraryItem } from "../../library/repositories/item-repository";
import type { ItemRecord } from "../../library/record/item-record";
import { MAX_TAGS_PER_ITEM } from "../../library/record/item-kinds";
import { isReadyForDescription } from "../../library/record/item-text";
import { createLogger, type Logger } from "../../library/logger";
import { tagDisplayName, tagKey } from "../../library/record/tags";
import type { AiModels } from "../ai-models";
import type { JobBody } from "../job-table";
import { runItemWrites } from "../run-writes";
import type { IndexResult, ItemFileReader } from "./item-indexer";
import type { EvidenceRecord } from "./item-evidence";
import type { ProviderRefusal } from "./provider-refusal";

export type IndexOutcome = "skipped" | "not-ready" | "waiting" | "described" | "provider-busy" | "provider-failure";

export interface Indexer {
  indexItem(record: EvidenceRecord, readFile: ItemFileReader, tagNames: readonly string[], signal?: AbortSignal): Promise<IndexResult>;
}

export interface IndexItemOptions {
  indexerFor(models: AiModels): Indexer;
  refusal: ProviderRefusal;
  logger?: Logger;
}

// The item's tags, then each answered tag whose key is not among them yet.
export function mergedTags(existing: readonly string[], answered: readonly string[]): string[] {
  const tags = [...existing];
  const keys = new Set(existing.map(tagKey));
  for (const tag of answered) {
    const key = tagKey(tag);
    if (key === "" || keys.has(key) || tags.length >= MAX_TAGS_PER_ITEM) continue;
    keys.add(key);
    tags.push(tagDisplayName(tag));
  }
  return tags;
}

function withIndexState(record: LibraryItem, state: ItemRecord["indexState"]): ItemRecord {
  const { indexState: _old, ...rest } = record;
  return (state === undefined ? rest : { ...rest, indexState: state }) as ItemRecord;
}

export function indexItemBody(options: IndexItemOptions): JobBody<{ itemId: string }, IndexOutcome> {
  const log = options.logger ?? createLogger("index-item");
  const { refusal } = options;

  return {
    async findWaiting({ library, app }) {
      const ai = await app.readAi();
      // After a refusal only items the user has just asked for are sent.
      const ids = await library.items.listItemsToIndex(ai.hasAi && !refusal.isParked());
      if (ids.length > 0) log.info("🔎 Found items to index.", { count: ids.length });
      return ids.map((itemId) => ({ itemId }));
    },

    async run({ itemId }, { library, app, signal }) {
      const writes = runItemWrites(library.items, signal);
      const [item] = await library.items.getItemsByIds([itemId]);
      if (!item || (item.indexState !== "indexing" && item.indexState !== "waiting")) return "skipped";
      if (!isReadyForDescription(item.content)) {
        await writes.changeItem(itemId, (record) => withIndexState(record, undefined));
        return "not-ready";
      }
      const ai = await app.readAi();
      const features = ai.modelFeatures;
      if (!ai.hasAi || !features) {
        await writes.changeItem(itemId, (record) => withIndexState(record, "waiting"));
        return "waiting";
      }
      if (item.indexState === "waiting" && refusal.isParked()) return "waiting";
      const overview = await library.items.getOverview();
      const tagNames = overview.tags.map((tag) => tag.name);
      let result: IndexResult;
      try {
        const readFile: ItemFileReader = (path) => library.items.readItemFile(item, path);
        result = await options.indexerFor(features.models).indexItem(item, readFile, tagNames, signal);
      } catch (error) {
        if (signal.aborted) return "skipped";
        if (app.isAiProviderBusy(error)) return "provider-busy";
        if (app.isAiProviderFailure(error)) return "provider-failure";
        await writes.changeItem(itemId, (record) => withIndexState(record, "failed"));
        throw error;
      }
      if (signal.aborted) return "skipped";
      refusal.clear();
      await writes.changeItem(itemId, (record) => ({
        ...withIndexState(record, "indexed"),
        indexText: result.indexText,
        tags: mergedTags(record.tags, result.tags),
      }));
      return signal.aborted ? "skipped" : "described";
    },

    async onSuccess({ itemId }, outcome, { library, app }) {
      if (outcome === "provider-failure") {
        log.warn("🔑 The AI provider refused; marked items wait for a working key.", { itemId });
        refusal.park();
        const ids = await library.items.listItemsToIndex(true);
        await library.items.changeItems(ids, (record) =>
          record.indexState === "indexing" ? withIndexState(record, "waiting") : null,
        );
      } else if (outcome === "provider-busy") {
        log.warn("⏳ The AI provider is busy; indexing tries again in a moment.", { itemId });
      }
      await app.refreshItems();
    },

    async onFailure({ itemId }, { library, app, error, isTimeout, durationMs }) {
      if (isTimeout) {
        log.warn("⏱️ Indexing ran out of time; the item waits again.", { itemId, durationMs });
        await library.items.changeItem(itemId, (record) =>
          record.indexState === "indexing" ? withIndexState(record, "waiting") : null,
        );
      } else {
        log.error("❌ Indexing failed.", error, { itemId, durationMs });
      }
      await app.refreshItems();
    },

    onIdle({ app }) {
      app.syncChanges?.();
    },
  };
}
