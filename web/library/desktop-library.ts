// The page's one opened library: the library service over the desktop's storages (the native
// library index, embedding index and library files) with the welcome photo from the page's
// origin, opened once for all callers after the sweep of item folders that a save cut short.
import { invoke, requireDesktopShell } from "../pages/shell";
import type { LibraryDatabaseDriver } from "./database/sql";
import type { EmbeddingStorage } from "./embeddings/embedding-index";
import { reportLibraryOpening, type LibraryOpeningReporter } from "./library-opening-progress";
import { openLibraryService, type LibraryService } from "./library-service";
import { LibraryFileAccess, NativeEmbeddingStorage, NativeLibraryDatabaseDriver } from "./native-command-bridge";
import welcomePhotoUrl from "./welcome/welcome-photo.jpg";

export interface LibraryCollaborators {
  database: LibraryDatabaseDriver;
  embeddingStorage: EmbeddingStorage;
  files: LibraryFileAccess;
  readWelcomePhoto: () => Promise<Uint8Array>;
  onProgress: LibraryOpeningReporter;
}

export type LibraryOpener<L> = (collaborators: LibraryCollaborators) => Promise<L>;

// Reads the application's own welcome photo from the page's origin.
export async function readWelcomePhoto(): Promise<Uint8Array> {
  const response = await fetch(new URL(welcomePhotoUrl, document.baseURI));
  if (!response.ok) throw new Error(`The welcome photo couldn't be loaded (${response.status}).`);
  return new Uint8Array(await response.arrayBuffer());
}

let openedLibrary: Promise<unknown> | null = null;

// Answers the page's one opened library; concurrent callers share one opening, and a failed
// opening is forgotten so that the next call starts again.
export function openDesktopLibrary(): Promise<LibraryService>;
export function openDesktopLibrary<L>(open: LibraryOpener<L>): Promise<L>;
export function openDesktopLibrary<L>(open: LibraryOpener<L> = openLibraryService as unknown as LibraryOpener<L>): Promise<L> {
  try {
    requireDesktopShell();
  } catch (error) {
    return Promise.reject(error);
  }
  if (openedLibrary) return openedLibrary as Promise<L>;
  const opening = startOpening(open);
  openedLibrary = opening;
  opening.catch(() => {
    if (openedLibrary === opening) openedLibrary = null;
  });
  return opening;
}

// Item folders that a save cut short left without their record are removed at the opening.
async function sweepUnrecordedItems(): Promise<void> {
  try {
    const removed = await invoke<number>("sweep_unrecorded_item_folders");
    if (removed > 0) console.warn("⚠️ Files of saves that were cut short were removed.", { folders: removed });
  } catch (error) {
    console.warn("⚠️ Files of saves that were cut short couldn't be looked for.", error);
  }
}

async function startOpening<L>(open: LibraryOpener<L>): Promise<L> {
  const sweeping = sweepUnrecordedItems();
  try {
    const library = await open({
      database: new NativeLibraryDatabaseDriver(),
      embeddingStorage: new NativeEmbeddingStorage(),
      files: new LibraryFileAccess("library"),
      readWelcomePhoto,
      onProgress: reportLibraryOpening,
    });
    await sweeping;
    console.info("📚 Desktop library opened.");
    return library;
  } catch (error) {
    console.error("❌ Desktop library failed to open.", error);
    throw error;
  } finally {
    reportLibraryOpening(null);
  }
}
