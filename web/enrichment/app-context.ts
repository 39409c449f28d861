// The main window's services handed to the jobs: one object for the page.
import type { QueryClient } from "@tanstack/react-query";
import { sha256Hex } from "../library/sha256";
import type { FetchFunction } from "./ai-fetch";
import type { LibraryAiService } from "./library-ai-service";
import type { TranscriptionServices } from "../transcription/transcription-service";
import type { DocumentPreviewService } from "../documents/preview/document-previews";

export interface JobPictures {
  // The window shell's fetch through its HTTP plug-in.
  fetch: FetchFunction;
  pictureName(url: string): Promise<string>;
}

export interface AppContext {
  readAi(): Promise<LibraryAiService>;
  isAiProviderFailure(error: unknown): boolean;
  isAiProviderBusy(error: unknown): boolean;
  pictures: JobPictures;
  hasFinishedFirstCloudSync(): boolean;
  refreshItems(): Promise<void>;
  refreshSemanticSearch(): Promise<void>;
  // The engines of the transcribe-audio job.
  transcription?: TranscriptionServices;
  // Thumbnails, colours, page counts and PDF words of the prepare-document job.
  documents?: DocumentPreviewService;
  // Asks the window's sync to push local changes, where sync runs.
  syncChanges?(): void;
}

// "media-" and the first 16 hexadecimal digits of the SHA-256 of the address's UTF-8 bytes.
export async function pictureName(url: string): Promise<string> {
  return `media-${(await sha256Hex(url)).slice(0, 16)}`;
}

export const ITEM_QUERY_GROUPS = ["items", "item-previews", "collections", "item-overview", "item"] as const;

export async function refreshItemQueries(client: QueryClient): Promise<void> {
  await Promise.all(ITEM_QUERY_GROUPS.map((group) => client.invalidateQueries({ queryKey: [group] })));
}

export async function refreshSemanticSearchQueries(client: QueryClient): Promise<void> {
  await Promise.all([
    client.invalidateQueries({ queryKey: ["items", "semantic-search"] }),
    client.invalidateQueries({ queryKey: ["items", "understanding"] }),
  ]);
}
