// What the page's library opening is doing, for the views to show while it lasts: reading the
// folder's item records and indexing them when the index is rebuilt. One per page.
import { useSyncExternalStore } from "react";

export type LibraryOpeningStep = "reading" | "indexing";

export interface LibraryOpeningProgress {
  step: LibraryOpeningStep;
  done: number;
  total: number;
}

export type LibraryOpeningReporter = (progress: LibraryOpeningProgress) => void;

let current: LibraryOpeningProgress | null = null;
const listeners = new Set<() => void>();

export function reportLibraryOpening(progress: LibraryOpeningProgress | null): void {
  current = progress;
  for (const listener of listeners) listener();
}

export function libraryOpeningProgress(): LibraryOpeningProgress | null {
  return current;
}

export function subscribeLibraryOpening(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function useLibraryOpeningProgress(): LibraryOpeningProgress | null {
  return useSyncExternalStore(subscribeLibraryOpening, libraryOpeningProgress, libraryOpeningProgress);
}

// The line shown under "Opening your library…" for a step, such as "Reading 1,200 of 100,000 items".
export function openingProgressText(progress: LibraryOpeningProgress): string {
  const verb = progress.step === "reading" ? "Reading" : "Indexing";
  return `${verb} ${progress.done.toLocaleString("en-US")} of ${progress.total.toLocaleString("en-US")} items`;
}

// Calls `report` for every `every`th step and for the last, so that a large folder does not
// render once per record.
export function throttledReporter(report: LibraryOpeningReporter | undefined, every = 100): LibraryOpeningReporter | undefined {
  if (!report) return undefined;
  return (progress) => {
    if (progress.done === 0 || progress.done === progress.total || progress.done % every === 0) report(progress);
  };
}
