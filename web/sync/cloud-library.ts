// The cloud copy's layout over a CloudStorage: library.json, items/<id>/item.json with the
// names of the item's files last, and the files byte for byte under items/<id>/files/.
import { sha256Hex } from "../library/sha256";
import type { CloudStorage } from "./cloud-storage";
import { emptyManifest, UnreadableManifest, type CloudManifest, type ParsedManifest } from "./cloud-manifest";
import { defaultManifestCodec, type ManifestCodec } from "./manifest-codec";
import { isSyncedFileName } from "./sync-names";

export const manifestPath = "library.json";

export interface ReadManifest {
  manifest: CloudManifest;
  // SHA-256 of the bytes read; "" when there was no file.
  sha256: string;
}

const encoder = new TextEncoder();

export function compactJsonBytes(value: unknown): Uint8Array {
  return encoder.encode(`${JSON.stringify(value)}\n`);
}

export class CloudLibrary {
  readonly cloudStorage: CloudStorage;
  readonly manifestCodec: ManifestCodec;
  // Reads of library.json, the first of each run included.
  manifestReads = 0;

  constructor(cloudStorage: CloudStorage, manifestCodec: ManifestCodec = defaultManifestCodec()) {
    this.cloudStorage = cloudStorage;
    this.manifestCodec = manifestCodec;
  }

  private get placeName(): string {
    return this.cloudStorage.placeName ?? "the cloud copy";
  }

  // Only a missing file means an empty cloud copy; a placeholder, or a file that doesn't read as
  // a manifest, fails the run so that no device's records or deletions are dropped.
  async downloadManifest(): Promise<ReadManifest> {
    return (await this.downloadManifestUnless(null))!;
  }

  // The manifest read again, or null when its bytes are still those with this SHA-256 (then they
  // are not read a second time).
  async downloadManifestUnless(knownSha256: string | null): Promise<ReadManifest | null> {
    this.manifestReads++;
    const bytes = await this.cloudStorage.download(manifestPath);
    if (bytes === null) {
      if (this.cloudStorage.isDownloadPending?.(manifestPath)) {
        throw new Error(`Quarn is still waiting for library.json to download from ${this.placeName}. It will try again.`);
      }
      return knownSha256 === "" ? null : { manifest: emptyManifest(), sha256: "" };
    }
    const sha256 = await sha256Hex(bytes);
    if (sha256 === knownSha256) return null;
    let read: ParsedManifest;
    try {
      read = await this.manifestCodec.read(bytes);
    } catch (error) {
      // A reader that runs out of stack (RangeError) is one more way of not reading the file.
      if (!(error instanceof UnreadableManifest) && !(error instanceof SyntaxError) && !(error instanceof RangeError)) throw error;
      console.error("❌ library.json in the cloud copy can't be read.", { why: error.message });
      throw new Error(`Quarn couldn't read library.json in ${this.placeName}.`);
    }
    if (read.skipped.count > 0) {
      console.warn("⚠️ Sync skipped entries of library.json whose stamp isn't a change stamp.", read.skipped);
    }
    return { manifest: read.manifest, sha256 };
  }

  // Uploads the manifest and answers the SHA-256 of the bytes sent.
  async uploadManifest(manifest: CloudManifest): Promise<string> {
    const bytes = await this.manifestCodec.write(manifest);
    const sha256 = await sha256Hex(bytes);
    await this.cloudStorage.upload(manifestPath, bytes);
    return sha256;
  }

  async downloadItemRecord(id: string): Promise<Record<string, unknown> | null> {
    const value = await this.downloadJson(`items/${id}/item.json`);
    return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
  }

  async uploadItemRecord(record: { id: string; [key: string]: unknown }): Promise<void> {
    await this.uploadJson(`items/${record.id}/item.json`, record);
  }

  // The cloud record's `files`, keeping only names that may be synced.
  async listItemFileNames(id: string): Promise<string[]> {
    const record = await this.downloadItemRecord(id);
    const files = record?.files;
    return Array.isArray(files) ? files.filter((name): name is string => typeof name === "string" && isSyncedFileName(name)) : [];
  }

  downloadItemFile(id: string, name: string): Promise<Uint8Array | null> {
    return this.cloudStorage.download(`items/${id}/files/${name}`);
  }

  uploadItemFile(id: string, name: string, bytes: Uint8Array): Promise<void> {
    return this.cloudStorage.upload(`items/${id}/files/${name}`, bytes);
  }

  deleteItem(id: string): Promise<void> {
    return this.cloudStorage.delete(`items/${id}`);
  }

  async downloadJson(path: string): Promise<unknown> {
    const bytes = await this.cloudStorage.download(path);
    if (bytes === null) return null;
    try {
      return JSON.parse(new TextDecoder("utf-8", { fatal: true }).decode(bytes));
    } catch {
      return null;
    }
  }

  uploadJson(path: string, value: unknown): Promise<void> {
    return this.cloudStorage.upload(path, compactJsonBytes(value));
  }
}
