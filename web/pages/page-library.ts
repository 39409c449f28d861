// The page's one library as the windows open it: the desktop library with its sync engine.
import { openDesktopLibrary } from "../library/desktop-library";
import { openLibraryService, type LibraryOpening, type LibraryService } from "../library/library-service";
import { LibrarySync } from "../sync/library-sync";

export type PageLibrary = LibraryService<LibrarySync>;

// The library service over the given storages, with a sync engine over its storage.
export function openSyncedLibrary(opening: LibraryOpening): Promise<PageLibrary> {
  return openLibraryService({ ...opening, startSync: (storage) => new LibrarySync(storage) });
}

export function openPageLibrary(): Promise<PageLibrary> {
  return openDesktopLibrary(openSyncedLibrary);
}
