// @vitest-environment happy-dom
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, expect, test } from "vitest";
import type { LibraryService } from "../library/library-service";
import type { NetworkWatch } from "./background-job-runner";
import type { JobId } from "./job-table";
import { LIBRARY_AI_QUERY_KEY } from "./library-ai-query";
import { SYNC_METHOD_KEY } from "./first-cloud-sync";
import { afterLibraryAiChange, createPageJobs, useBackgroundJobs, type BackgroundJobsInput, type PageJobs } from "./use-background-jobs";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let container: HTMLElement;
let root: Root;
let client: QueryClient;
const online: NetworkWatch = { isOnline: () => true, subscribe: () => () => {} };

beforeEach(() => {
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  client = new QueryClient();
  localStorage.clear();
});

afterEach(() => {
  act(() => root.unmount());
  container.remove();
});

// Every job counts its scans.
function countingJobs(): { jobs: PageJobs; scans: Record<string, number> } {
  const scans: Record<string, number> = {};
  const body = (id: JobId) => ({
    findWaiting: async () => {
      scans[id] = (scans[id] ?? 0) + 1;
      return [];
    },
    run: async () => "skipped",
  });
  const jobs = createPageJobs(client, { "prepare-link": body("prepare-link"), "embed-item": body("embed-item") }, online);
  return { jobs, scans };
}

function Jobs(props: BackgroundJobsInput) {
  useBackgroundJobs(props);
  return null;
}

async function render(props: BackgroundJobsInput) {
  await act(async () => {
    root.render(
      <QueryClientProvider client={client}>
        <Jobs {...props} />
      </QueryClientProvider>,
    );
  });
}

test("the runner starts with the library, scans at item-count changes above 0, and stops when it closes", async () => {
  const { jobs, scans } = countingJobs();
  const library = {} as LibraryService;
  await render({ services: null, itemCount: 0, jobs });
  expect(scans).toEqual({});
  await render({ services: library, itemCount: 3, jobs });
  expect(scans["prepare-link"]).toBe(1);
  await render({ services: library, itemCount: 3, jobs });
  expect(scans["prepare-link"]).toBe(1);
  await render({ services: library, itemCount: 4, jobs });
  expect(scans["prepare-link"]).toBe(2);
  await render({ services: library, itemCount: 0, jobs });
  expect(scans["prepare-link"]).toBe(2);
  await render({ services: null, itemCount: 0, jobs });
  const result = await jobs.runner.job("prepare-link")!.triggerAndWait({ itemId: "a" });
  expect(result).toMatchObject({ isCancelled: true });
});

test("with sync off the first cloud sync has finished at once and embed-item scans for it", async () => {
  const { jobs, scans } = countingJobs();
  expect(jobs.app.hasFinishedFirstCloudSync()).toBe(true);
  await render({ services: {} as LibraryService, itemCount: 1, jobs });
  // The start's scan of every job; the first sync was already over, so no second one.
  expect(scans["embed-item"]).toBe(1);
});

test("with sync on, embed-item scans once the first sync reports its time", async () => {
  localStorage.setItem(SYNC_METHOD_KEY, "icloud");
  const { jobs, scans } = countingJobs();
  const library = {} as LibraryService;
  await render({ services: library, itemCount: 1, lastSyncedAt: null, jobs });
  expect(jobs.app.hasFinishedFirstCloudSync()).toBe(false);
  expect(scans["embed-item"]).toBe(1);
  await render({ services: library, itemCount: 1, lastSyncedAt: 1767225600000, jobs });
  expect(jobs.app.hasFinishedFirstCloudSync()).toBe(true);
  expect(scans["embed-item"]).toBe(2);
  await render({ services: library, itemCount: 1, lastSyncedAt: 1767225700000, jobs });
  expect(scans["embed-item"]).toBe(2);
});

test("a library-ai change drops the cached service and stored key and scans every job", async () => {
  const { jobs, scans } = countingJobs();
  await render({ services: {} as LibraryService, itemCount: 1, jobs });
  client.setQueryData(LIBRARY_AI_QUERY_KEY, { hasAi: false });
  await afterLibraryAiChange(client, jobs.runner);
  expect(client.getQueryState(LIBRARY_AI_QUERY_KEY)?.isInvalidated).toBe(true);
  expect(scans["prepare-link"]).toBe(2);
});
