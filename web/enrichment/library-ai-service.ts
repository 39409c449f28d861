// The page's AI service: built from the AI switch and the stored key, kept until a reload, and
// shared by every caller of one window (concurrent callers during a build share the build).
import { fetch as shellFetch } from "../pages/shell";
import { readAiKey, type AiProvider, type AiProviderKey } from "./ai-key";
import type { FetchFunction } from "./ai-fetch";
import type { AiModels } from "./ai-models";
import { libraryAiEnabledSetting, readAiBaseUrls } from "./ai-settings";
import { EMBEDDING_INPUT_LIMIT, EMBEDDING_MODEL } from "./ai-tasks";
import type { AttributedQuote, QuoteSelection } from "./quotes/quote-attributor";
import type { ItemRecord } from "../library/record/item-record";

export const NO_AI_SOURCE_MESSAGE = "No AI source is configured.";

// The features that need a model; present only with a key.
export interface ModelFeatures {
  models: AiModels;
}

export interface LibraryAiService {
  readonly hasAi: boolean;
  readonly embeddingModel: string;
  readonly modelFeatures?: ModelFeatures;
  // The model features, or "No AI source is configured." at once without a key.
  requireModelFeatures(): ModelFeatures;
  // The 512 numbers of the text's embedding, from its first 16,000 code units.
  embedSearchText(text: string, signal?: AbortSignal): Promise<number[]>;
  // The quotations of words saved from a page, each with its credit when the page gives one.
  attributeQuotes(selection: QuoteSelection, signal?: AbortSignal): Promise<AttributedQuote[]>;
  // At most four collection names for the item: the library's own first, then new ones.
  suggestCollections(item: ItemRecord, collectionNames: readonly string[], readFile: (path: string) => Promise<Uint8Array>, signal?: AbortSignal): Promise<string[]>;
}

// What the service is built from; the page's settings, secret store and shell fetch in the window.
export interface LibraryAiSources {
  isEnabled(): boolean;
  readKey(): Promise<AiProviderKey | null>;
  fetch: FetchFunction;
  baseUrls(): Record<AiProvider, string>;
}

export function libraryAiServiceOf(models: AiModels | null): LibraryAiService {
  const modelFeatures = models ? { models } : undefined;
  const requireModelFeatures = (): ModelFeatures => {
    if (!modelFeatures) throw new Error(NO_AI_SOURCE_MESSAGE);
    return modelFeatures;
  };
  return {
    hasAi: modelFeatures !== undefined,
    embeddingModel: EMBEDDING_MODEL,
    modelFeatures,
    requireModelFeatures,
    async embedSearchText(text, signal) {
      const { models: current } = requireModelFeatures();
      return current.embed(text.slice(0, EMBEDDING_INPUT_LIMIT), signal);
    },
    async attributeQuotes(selection, signal) {
      const { models: current } = requireModelFeatures();
      const { QuoteAttributor } = await import("./quotes/quote-attributor");
      return new QuoteAttributor(current).attribute(selection, signal);
    },
    async suggestCollections(item, collectionNames, readFile, signal) {
      const { models: current } = requireModelFeatures();
      const [{ CollectionSuggester }, { createImageProcessing }] = await Promise.all([
        import("./collections/collection-suggester"),
        import("../documents/image-processing"),
      ]);
      const images = createImageProcessing();
      const suggester = new CollectionSuggester({ models: current, prepareForModel: (bytes, type) => images.prepareForModel(bytes, type) });
      return suggester.suggest(item, collectionNames, readFile, signal);
    },
  };
}

export async function buildLibraryAiService(sources: LibraryAiSources): Promise<LibraryAiService> {
  const key = sources.isEnabled() ? await sources.readKey() : null;
  // The AI client is loaded only for a window that has a key to use.
  const models = key ? (await import("./ai-models")).createAiModels(key, { fetch: sources.fetch, baseUrls: sources.baseUrls() }) : null;
  return libraryAiServiceOf(models);
}

export interface LibraryAiReader {
  readAi(): Promise<LibraryAiService>;
  // Forgets the current instance; the next readAi builds a new one.
  reload(): void;
}

export function libraryAiReader(sources: LibraryAiSources): LibraryAiReader {
  let current: Promise<LibraryAiService> | null = null;
  return {
    readAi() {
      if (current) return current;
      const building = buildLibraryAiService(sources);
      current = building;
      // A failed build (the password store locked) is forgotten, so the next use tries again.
      building.catch(() => {
        if (current === building) current = null;
      });
      return building;
    },
    reload() {
      current = null;
    },
  };
}

// The window's sources: the AI switch and base addresses in local storage, the key in the
// secret store, every request through the shell's HTTP plug-in.
export function pageAiSources(): LibraryAiSources {
  const enabled = libraryAiEnabledSetting();
  return {
    isEnabled: () => enabled.read(),
    readKey: readAiKey,
    fetch: shellFetch,
    baseUrls: () => readAiBaseUrls(),
  };
}
