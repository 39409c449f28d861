// The main window's background jobs: one runner for the page, started with the opened
// library and stopped when it closes or changes, scanning at every change of the item count
// and, for embed-item, once the first cloud sync has finished.
import { onlineManager, useQueryClient, type QueryClient } from "@tanstack/react-query";
import { useEffect, useRef, useState } from "react";
import type { LibraryService } from "../library/library-service";
import { createLogger } from "../library/logger";
import { fetch as shellFetch } from "../pages/shell";
import { isAiProviderBusy, isAiProviderFailure } from "./ai-errors";
import { pictureName, refreshItemQueries, refreshSemanticSearchQueries, type AppContext } from "./app-context";
import type { BackgroundJobRunner, NetworkWatch } from "./background-job-runner";
import { firstCloudSync, SYNC_METHOD_KEY, type FirstCloudSync } from "./first-cloud-sync";
import { readPageAi, reloadLibraryAi } from "./library-ai-query";
import { BACKGROUND_JOBS_LOGGER, createMainWindowRunner, type MainWindowJobBodies } from "./main-window-jobs";
import { followLinkEnrichmentQueue, pageLinkEnrichmentQueue } from "./links/link-enrichment-queue";
import { pageJobBodies } from "./page-job-bodies";
import { readAiKey } from "./ai-key";
import { aiBaseUrlSetting } from "./ai-settings";
import { createTranscriptionServices } from "../transcription/transcription-service";
import { createImageProcessing } from "../documents/image-processing";
import { createDocumentPreviews } from "../documents/preview/document-previews";
import { openPagePdf } from "../documents/preview/page-pdf";

const jobsLog = createLogger(BACKGROUND_JOBS_LOGGER);

export const pageNetwork: NetworkWatch = {
  isOnline: () => onlineManager.isOnline(),
  subscribe: (listener) => onlineManager.subscribe(listener),
};

export interface PageJobs {
  runner: BackgroundJobRunner;
  cloudSync: FirstCloudSync;
  app: AppContext;
}

export function createPageJobs(client: QueryClient, bodies: MainWindowJobBodies = {}, network = pageNetwork): PageJobs {
  const cloudSync = firstCloudSync();
  const app: AppContext = {
    readAi: () => readPageAi(client),
    isAiProviderFailure,
    isAiProviderBusy,
    pictures: { fetch: shellFetch, pictureName },
    hasFinishedFirstCloudSync: () => cloudSync.hasFinished(),
    refreshItems: () => refreshItemQueries(client),
    refreshSemanticSearch: () => refreshSemanticSearchQueries(client),
    transcription: createTranscriptionServices({
      readAiKey,
      openAiBaseUrl: () => aiBaseUrlSetting("openai").read(),
      fetch: (input, init) => shellFetch(input, init),
    }),
    documents: createDocumentPreviews({ pictures: createImageProcessing(), openPdf: openPagePdf }),
  };
  return { runner: createMainWindowRunner({ app, network, bodies }), cloudSync, app };
}

// The settings window's "library-ai": the service is built again, the stored key read again,
// and every job looks for waiting work.
export async function afterLibraryAiChange(client: QueryClient, runner: BackgroundJobRunner): Promise<void> {
  await reloadLibraryAi(client);
  await runner.findWaiting();
}

export interface BackgroundJobsInput {
  services: LibraryService | null;
  // All items plus X bookmarks, from the library overview.
  itemCount: number;
  lastSyncedAt?: number | null;
  // Made once per page; the page's own unless a test gives others.
  jobs?: PageJobs;
}

// The page's one set of jobs (for its one query cache), kept across remounts of the layout.
const pageJobs = new WeakMap<QueryClient, PageJobs>();

export function pageJobsFor(client: QueryClient): PageJobs {
  let jobs = pageJobs.get(client);
  if (!jobs) {
    jobs = createPageJobs(client, pageJobBodies());
    pageJobs.set(client, jobs);
  }
  return jobs;
}

export function useBackgroundJobs({ services, itemCount, lastSyncedAt = null, jobs }: BackgroundJobsInput): PageJobs {
  const client = useQueryClient();
  const [page] = useState(() => jobs ?? pageJobsFor(client));
  const { runner, cloudSync } = page;

  useEffect(() => {
    if (!services) return;
    runner.start(services);
    jobsLog.info("🚀 Background jobs started.", { jobIds: runner.jobIds, isOnline: pageNetwork.isOnline() });
    return () => runner.stop();
  }, [runner, services]);

  useEffect(() => followLinkEnrichmentQueue(pageLinkEnrichmentQueue(), runner.job("enrich-link")), [runner]);

  // The start scans already; later changes of the count scan again.
  const seenCount = useRef<{ services: LibraryService; count: number } | null>(null);
  useEffect(() => {
    if (!services) return;
    const seen = seenCount.current;
    seenCount.current = { services, count: itemCount };
    if (seen?.services !== services || seen.count === itemCount || itemCount <= 0) return;
    void runner.findWaiting();
  }, [runner, services, itemCount]);

  useEffect(() => {
    if (!services) return;
    const look = () => {
      if (cloudSync.update(lastSyncedAt)) void runner.job("embed-item")?.findWaiting();
    };
    look();
    const onStorage = (event: StorageEvent) => {
      if (event.key === SYNC_METHOD_KEY || event.key === null) look();
    };
    window.addEventListener("storage", onStorage);
    return () => window.removeEventListener("storage", onStorage);
  }, [runner, cloudSync, services, lastSyncedAt]);

  return page;
}
