// The cloud copy in iCloud Drive: a plain folder reached through the library file commands of
// the root "icloud". A file that exists only as its placeholder (".<name>.icloud") reads as
// absent for this run, after asking the system to download it.
import { invoke } from "../pages/shell";
import { LibraryFileAccess } from "../library/native-command-bridge";
import type { CloudStorage } from "./cloud-storage";

export type ICloudFiles = Pick<LibraryFileAccess, "list" | "readBytes" | "writeBytes" | "remove">;

export function requestICloudDownload(path: string): Promise<void> {
  return invoke<null>("download_icloud_file", { path }).then(() => undefined);
}

export function icloudFolderPath(): Promise<string | null> {
  return invoke<string | null>("icloud_folder_path").catch(() => null);
}

export class ICloudRemote implements CloudStorage {
  readonly placeName = "iCloud Drive";
  readonly icloudFolder: ICloudFiles;
  readonly requestDownload: (path: string) => Promise<void>;
  private readonly pending = new Set<string>();

  constructor(icloudFolder: ICloudFiles = new LibraryFileAccess("icloud"), requestDownload = requestICloudDownload) {
    this.icloudFolder = icloudFolder;
    this.requestDownload = requestDownload;
  }

  async download(path: string): Promise<Uint8Array | null> {
    const slash = path.lastIndexOf("/");
    const folder = slash < 0 ? "" : path.slice(0, slash);
    const name = path.slice(slash + 1);
    const listed = new Set(await this.icloudFolder.list(folder));
    if (listed.has(name)) {
      this.pending.delete(path);
      return this.icloudFolder.readBytes(path);
    }
    if (listed.has(`.${name}.icloud`)) {
      this.pending.add(path);
      await this.requestDownload(path);
      return null;
    }
    this.pending.delete(path);
    return null;
  }

  async upload(path: string, bytes: Uint8Array): Promise<void> {
    await this.icloudFolder.writeBytes(path, bytes);
  }

  async delete(path: string): Promise<void> {
    await this.icloudFolder.remove(path);
  }

  isDownloadPending(path: string): boolean {
    return this.pending.has(path);
  }
}
