// The index-item and embed-item jobs of a main window over a library of the real test host and
// a stand-in provider: the app context, an in-memory refusal mark and a log that keeps lines.
import { vi } from "vitest";
import type { LibraryService } from "../../library/library-service";
import { createLogger, type LogSink } from "../../library/logger";
import { newItem, type ItemDraft } from "../../library/repositories/new-items";
import type { ItemRecord } from "../../library/record/item-record";
import { shortId } from "../../library/record/short-id";
import type { ProviderServer } from "../../test/provider-server";
import { isAiProviderBusy, isAiProviderFailure } from "../ai-errors";
import type { FetchFunction } from "../ai-fetch";
import { createAiModels } from "../ai-models";
import type { AppContext } from "../app-context";
import type { BackgroundJob } from "../background-job";
import { libraryAiServiceOf } from "../library-ai-service";
import { createMainWindowJobs } from "../main-window-jobs";
import { embedItemBody } from "./embed-item-job";
import { indexItemBody } from "./index-item-job";
import { ItemIndexer, type ItemIndexerOptions } from "./item-indexer";
import { providerRefusal } from "./provider-refusal";

export function memoryStorage(): Storage {
  const values = new Map<string, string>();
  return {
    get length() {
      return values.size;
    },
    clear: () => values.clear(),
    getItem: (key) => values.get(key) ?? null,
    key: (index) => [...values.keys()][index] ?? null,
    removeItem: (key) => void values.delete(key),
    setItem: (key, value) => void values.set(key, String(value)),
  };
}

export interface JobSetUp {
  index: BackgroundJob<{ itemId: string }, string>;
  embed: BackgroundJob<{ itemId: string }, string>;
  app: AppContext;
  lines: string[];
  storage: Storage;
  refusal: ReturnType<typeof providerRefusal>;
  ai: { on: boolean };
  online: { now: boolean };
  scope(): { library: LibraryService; app: AppContext; isOnline: () => boolean };
}

export interface JobSetUpOptions {
  fetch?: FetchFunction;
  indexer?: Partial<ItemIndexerOptions>;
  firstCloudSyncDone?: boolean;
}

export function setUpJobs(library: LibraryService, provider: ProviderServer, options: JobSetUpOptions = {}): JobSetUp {
  const lines: string[] = [];
  const sink: LogSink = {
    warn: (line) => lines.push(line),
    error: (line) => lines.push(line),
  };
  const storage = memoryStorage();
  const refusal = providerRefusal(() => storage);
  const ai = { on: true };
  const online = { now: true };
  const models = createAiModels(
    { provider: "openai", apiKey: "sk-jobs-test" },
    { fetch: options.fetch ?? globalThis.fetch, baseUrls: provider.baseUrls },
  );
  const app: AppContext = {
    readAi: async () => libraryAiServiceOf(ai.on ? models : null),
    isAiProviderFailure,
    isAiProviderBusy,
    pictures: { fetch: globalThis.fetch, pictureName: async () => "media-x" },
    hasFinishedFirstCloudSync: () => options.firstCloudSyncDone ?? true,
    refreshItems: vi.fn(async () => {}),
    refreshSemanticSearch: vi.fn(async () => {}),
    syncChanges: vi.fn(),
  };
  const jobs = createMainWindowJobs({
    "index-item": indexItemBody({
      refusal,
      logger: createLogger("index-item", sink),
      indexerFor: (current) =>
        new ItemIndexer({
          models: current,
          fetch: globalThis.fetch,
          readPageHtml: async () => {
            throw new Error("no pages here");
          },
          readReadme: async () => undefined,
          prepareForModel: async (bytes, mediaType) => ({ bytes, mediaType: mediaType ?? "image/png", width: 1, height: 1 }),
          ...options.indexer,
        }),
    }),
    "embed-item": embedItemBody({ refusal, logger: createLogger("embed-item", sink) }),
  });
  const index = jobs.find((job) => job.id === "index-item") as JobSetUp["index"];
  const embed = jobs.find((job) => job.id === "embed-item") as JobSetUp["embed"];
  const scope = () => ({ library, app, isOnline: () => online.now });
  for (const job of [index, embed]) {
    job.attach({ scope: scope(), onError: (id, error) => lines.push(`outside ${id}: ${String(error)}`) });
    job.start();
  }
  return { index, embed, app, lines, storage, refusal, ai, online, scope };
}

const context = () => ({ createId: shortId, now: () => new Date() });

export async function saveItem(library: LibraryService, draft: ItemDraft, fields: Partial<ItemRecord> = {}): Promise<ItemRecord> {
  const record = { ...newItem(draft, context()), ...fields } as ItemRecord;
  await library.items.saveItems([record]);
  return record;
}

export async function stored(library: LibraryService, id: string) {
  const [item] = await library.items.getItemsByIds([id]);
  return item;
}
