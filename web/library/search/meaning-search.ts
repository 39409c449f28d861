// Search of the main window without its React state: meaning search through the embedding index
// with the word matches it cannot reach, and word search in pages when meaning search is off or fails.
import type { EmbeddingIndex } from "../embeddings/embedding-index";
import type { LibraryItem } from "../repositories/item-rows";
import type { ItemPage } from "./item-search";
import { SEARCH_TUNING, type LibraryQuery } from "./library-query";

// What search needs of the page's AI service.
export interface SearchEmbedder {
  readonly hasAi: boolean;
  readonly embeddingModel: string;
  embedSearchText(text: string, signal?: AbortSignal): Promise<number[]>;
}

// The queries of the item repository that search runs.
export interface SearchQueries {
  listMatchingItems(query: LibraryQuery, offset?: number, limit?: number): Promise<ItemPage>;
  listMatchingItemsByIds(query: LibraryQuery, ids: readonly string[]): Promise<LibraryItem[]>;
  listWordMatchesNotFoundByMeaning(query: LibraryQuery, limit?: number): Promise<LibraryItem[]>;
}

export interface SearchConditions {
  libraryOpen: boolean;
  embeddingIndex: Pick<EmbeddingIndex, "isAvailable"> | null | undefined;
  online: boolean;
  ai: Pick<SearchEmbedder, "hasAi"> | null | undefined;
  words: string;
}

export const NO_LIBRARY_AI_ERROR = "Library AI is not configured.";
export const MEANING_SEARCH_FALLBACK_WARNING = "⚠️ Semantic search failed; falling back to local text search.";

// The first list, then the items of the second that the first does not hold.
export function mergeItemLists<T extends { id: string }>(first: readonly T[], second: readonly T[]): T[] {
  const seen = new Set(first.map((item) => item.id));
  return [...first, ...second.filter((item) => !seen.has(item.id))];
}

export function isMeaningSearchOn(conditions: SearchConditions): boolean {
  return (
    conditions.libraryOpen &&
    conditions.embeddingIndex?.isAvailable() === true &&
    conditions.online &&
    conditions.ai?.hasAi === true &&
    conditions.words.trim() !== ""
  );
}

export interface MeaningSearchServices {
  queries: SearchQueries;
  embeddingIndex: Pick<EmbeddingIndex, "nearest">;
  ai: SearchEmbedder;
}

// Nearest items by meaning within the query's place and pills, then the word matches without vectors.
export async function searchByMeaning(
  services: MeaningSearchServices,
  query: LibraryQuery,
  signal?: AbortSignal,
): Promise<LibraryItem[]> {
  const { ai, embeddingIndex, queries } = services;
  if (!ai.hasAi) throw new Error(NO_LIBRARY_AI_ERROR);
  const vector = await ai.embedSearchText(query.words, signal);
  const matches = await embeddingIndex.nearest(
    vector,
    ai.embeddingModel,
    SEARCH_TUNING.semanticResultLimit,
    SEARCH_TUNING.minimumSimilarity,
  );
  const [found, wordMatches] = await Promise.all([
    queries.listMatchingItemsByIds(
      query,
      matches.map((match) => match.itemId),
    ),
    queries.listWordMatchesNotFoundByMeaning(query),
  ]);
  return mergeItemLists(found, wordMatches);
}

export type LibrarySearchResult =
  | { mode: "meaning"; items: LibraryItem[] }
  // `meaningFailed`: meaning search was tried for these words and failed.
  | { mode: "words"; page: ItemPage; meaningFailed: boolean };

export interface LibrarySearchServices {
  queries: SearchQueries;
  embeddingIndex: EmbeddingIndex | null | undefined;
  ai: SearchEmbedder | null | undefined;
}

export interface LibrarySearchOptions {
  online: boolean;
  // Meaning search already failed for these words: go straight to word search.
  meaningFailed?: boolean;
  signal?: AbortSignal;
}

// One search of a query: by meaning when it is on, else (or when it fails) the first word page.
export async function searchLibrary(
  services: LibrarySearchServices,
  query: LibraryQuery,
  options: LibrarySearchOptions,
): Promise<LibrarySearchResult> {
  const { embeddingIndex, ai, queries } = services;
  const meaningOn = isMeaningSearchOn({ libraryOpen: true, embeddingIndex, online: options.online, ai, words: query.words });
  if (meaningOn && !options.meaningFailed && embeddingIndex && ai) {
    try {
      return { mode: "meaning", items: await searchByMeaning({ queries, embeddingIndex, ai }, query, options.signal) };
    } catch (error) {
      console.warn(MEANING_SEARCH_FALLBACK_WARNING, error);
      return { mode: "words", page: await queries.listMatchingItems(query, 0), meaningFailed: true };
    }
  }
  return { mode: "words", page: await queries.listMatchingItems(query, 0), meaningFailed: options.meaningFailed === true };
}
