// The main window's jobs in their order, with the concurrency, time limit and need for the
// network of each. Their scans and bodies are given with the work they do.
import type { JobDefinition, JobInput } from "./background-job";

export const JOB_IDS = [
  "prepare-link",
  "refresh-linkedin-post",
  "enrich-link",
  "keep-item-media",
  "prepare-document",
  "index-item",
  "embed-item",
  "transcribe-audio",
] as const;

export type JobId = (typeof JOB_IDS)[number];

export interface JobSettings {
  concurrency: number;
  maxDurationMs: number;
  needsNetwork: boolean;
}

export const jobTable: Record<JobId, JobSettings> = {
  "prepare-link": { concurrency: 1, maxDurationMs: 180_000, needsNetwork: true },
  "refresh-linkedin-post": { concurrency: 1, maxDurationMs: 60_000, needsNetwork: true },
  "enrich-link": { concurrency: 1, maxDurationMs: 180_000, needsNetwork: true },
  "keep-item-media": { concurrency: 2, maxDurationMs: 120_000, needsNetwork: true },
  "prepare-document": { concurrency: 1, maxDurationMs: 60_000, needsNetwork: false },
  "index-item": { concurrency: 3, maxDurationMs: 300_000, needsNetwork: true },
  "embed-item": { concurrency: 2, maxDurationMs: 60_000, needsNetwork: false },
  "transcribe-audio": { concurrency: 1, maxDurationMs: 1_200_000, needsNetwork: false },
};

// After a busy provider a job drops its waiting runs and looks again this much later.
export const PROVIDER_BUSY_RESCAN_MS = 120_000;

// What a job's work gives: its scan, its run and its hooks.
export type JobBody<I extends JobInput = JobInput, O = unknown> = Omit<
  JobDefinition<I, O>,
  "id" | "concurrency" | "maxDurationMs" | "needsNetwork" | "key"
>;

export const itemKey = (input: JobInput): string => input.itemId;

export function jobDefinition<I extends JobInput, O>(id: JobId, body: JobBody<I, O>): JobDefinition<I, O> {
  return { id, ...jobTable[id], key: itemKey, ...body };
}
