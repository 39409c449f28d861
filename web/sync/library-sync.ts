// The sync engine of one opened library: one run at a time and at most one follow-up, which
// every call made during the run joins.
import type { LibraryStorage } from "../library/repositories/item-repository";
import { CloudLibrary } from "./cloud-library";
import type { CloudStorage } from "./cloud-storage";
import { buildLocalManifest } from "./local-manifest";
import { LibrarySyncRun, type Transferred } from "./library-sync-run";

export type { Transferred } from "./library-sync-run";

export class LibrarySync {
  readonly localLibrary: LibraryStorage;
  running: Promise<Transferred> | null = null;
  following: Promise<Transferred> | null = null;

  constructor(localLibrary: LibraryStorage) {
    this.localLibrary = localLibrary;
  }

  syncWith(cloudStorage: CloudStorage, onItemsArrived?: () => void): Promise<Transferred> {
    if (!this.running) {
      console.info("☁️ Library sync started.");
      const run = syncWithCloudLibrary(this.localLibrary, new CloudLibrary(cloudStorage), onItemsArrived).then(
        (transferred) => {
          console.info("☁️ Library sync finished.", transferred);
          return transferred;
        },
        (error: unknown) => {
          console.error("❌ Library sync failed.", error);
          throw error;
        },
      );
      this.running = run.finally(() => {
        this.running = null;
      });
      return this.running;
    }
    if (!this.following) {
      this.following = this.running
        .catch(() => undefined)
        .then(() => {
          this.following = null;
          return this.syncWith(cloudStorage, onItemsArrived);
        });
    }
    return this.following;
  }
}

export async function syncWithCloudLibrary(
  localLibrary: LibraryStorage,
  cloudLibrary: CloudLibrary,
  onItemsArrived?: () => void,
): Promise<Transferred> {
  const { manifest, sha256 } = await cloudLibrary.downloadManifest();
  const localManifest = await buildLocalManifest(localLibrary);
  return new LibrarySyncRun(localLibrary, cloudLibrary, manifest, sha256, localManifest, onItemsArrived).run();
}
