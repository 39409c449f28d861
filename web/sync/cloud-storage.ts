// What the sync engine asks of a cloud service: a tree of files by "/"-separated path.
export interface CloudStorage {
  // Where the copy lives, as the person knows it ("iCloud Drive"); used in problem texts.
  readonly placeName?: string;
  // The file's bytes, or null when the cloud doesn't have it (yet).
  download(path: string): Promise<Uint8Array | null>;
  upload(path: string, bytes: Uint8Array): Promise<void>;
  // Removes a file or a folder with everything in it; a missing path is no error.
  delete(path: string): Promise<void>;
  // Whether the file at the path exists only as a placeholder whose download was asked for.
  isDownloadPending?(path: string): boolean;
}
