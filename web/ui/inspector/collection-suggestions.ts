// Collections suggested by AI: when to ask, how the answer becomes chips, and one retry.
import type { CollectionSummary } from "../../library/repositories/collection-repository";
import type { ItemRecord } from "../../library/record/item-record";

export type SuggestionsState = "none" | "thinking" | "ready" | "failed";

export interface SuggestionGate {
  aiOn: boolean;
  online: boolean;
  expanded: boolean;
  item: Pick<ItemRecord, "suggestedCollections" | "status"> & { preparationState?: string | null };
}

/** The question is asked only with AI on, online, the list expanded, no stored answer, preparation over and not in the trash. */
export function shouldAskSuggestions({ aiOn, online, expanded, item }: SuggestionGate): boolean {
  return aiOn && online && expanded && item.suggestedCollections === undefined && !item.preparationState && item.status !== "trash";
}

export type SuggestionChip = { kind: "existing"; collection: CollectionSummary; label: string } | { kind: "new"; name: string; label: string };

/** Each name matched to a collection by its trimmed, lower-cased name; ones that already hold the item dropped. */
export function suggestionChips(
  names: readonly string[],
  collections: readonly CollectionSummary[],
  itemCollectionIds: readonly string[],
): SuggestionChip[] {
  const byName = new Map(collections.map((collection) => [collection.name.trim().toLowerCase(), collection]));
  const chips: SuggestionChip[] = [];
  const seen = new Set<string>();
  for (const raw of names) {
    const name = raw.trim();
    const key = name.toLowerCase();
    if (name === "" || seen.has(key)) continue;
    seen.add(key);
    const collection = byName.get(key);
    if (collection) {
      if (!itemCollectionIds.includes(collection.id)) chips.push({ kind: "existing", collection, label: `Add to ${collection.name}` });
    } else chips.push({ kind: "new", name, label: `Create ${name} and add this item` });
  }
  return chips;
}

export function suggestionsState(options: { aiOn: boolean; online: boolean; stored: readonly string[] | undefined; chips: readonly SuggestionChip[]; failed: boolean }): SuggestionsState {
  if (!options.aiOn) return "none";
  if (options.stored !== undefined) return options.chips.length > 0 ? "ready" : "none";
  if (options.failed) return "failed";
  return options.online ? "thinking" : "none";
}

export const SUGGESTION_FAILURE_LOG = "❌ Collections couldn't be suggested:";

/** Asks, and once more when the first answer fails; logs each failure. */
export async function askWithOneRetry<T>(ask: () => Promise<T>, log: (message: string, error: unknown) => void = console.error): Promise<T> {
  try {
    return await ask();
  } catch (error) {
    log(SUGGESTION_FAILURE_LOG, error);
    try {
      return await ask();
    } catch (again) {
      log(SUGGESTION_FAILURE_LOG, again);
      throw again;
    }
  }
}

/** The request itself (the "collection.suggest" task): the item, every collection's name, and a reader of its files. */
export type SuggestCollections = (request: {
  item: ItemRecord;
  collectionNames: string[];
  readFile(path: string): Promise<Uint8Array>;
}) => Promise<string[]>;
