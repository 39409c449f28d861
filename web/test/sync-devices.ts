// Two libraries on two test hosts ("dev_A" and "dev_B") that share one stand-in iCloud Drive
// folder, for sync tests over the real file commands and SQLite. The page's transport is one
// global; every call made through a device's collaborators points it at that device's host
// first (the shell call reads it synchronously), so both devices can run at the same time.
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { setShellTransport } from "../pages/shell";
import { openLibraryService, type LibraryService } from "../library/library-service";
import { LibraryFileAccess, NativeEmbeddingStorage, NativeLibraryDatabaseDriver } from "../library/native-command-bridge";
import type { CloudStorage } from "../sync/cloud-storage";
import { ICloudRemote, requestICloudDownload } from "../sync/icloud-remote";
import { LibrarySync } from "../sync/library-sync";
import { startTestHost, type TestHost } from "./test-host";

export function boundToHost<T extends object>(url: string, target: T): T {
  return new Proxy(target, {
    get(object, key) {
      const field: unknown = Reflect.get(object, key);
      if (typeof field !== "function") return field;
      return (...args: unknown[]) => {
        setShellTransport({ kind: "test-host", url });
        return (field as (...a: unknown[]) => unknown).apply(object, args);
      };
    },
  });
}

export interface Device {
  name: string;
  host: TestHost;
  library: LibraryService<LibrarySync>;
  remote(): ICloudRemote;
}

export interface SyncDevices {
  cloudFolder: string;
  hosts: TestHost[];
  open(name: "dev_A" | "dev_B"): Promise<Device>;
  // Empties both library folders and the cloud folder.
  reset(): void;
  stop(): Promise<void>;
}

export async function startSyncDevices(): Promise<SyncDevices> {
  const cloudFolder = mkdtempSync(join(tmpdir(), "quarn-cloud-"));
  const hosts = await Promise.all([startTestHost({ icloudFolder: cloudFolder }), startTestHost({ icloudFolder: cloudFolder })]);
  const hostOf = (name: string) => hosts[name === "dev_A" ? 0 : 1];
  return {
    cloudFolder,
    hosts,
    async open(name) {
      const host = hostOf(name);
      mkdirSync(join(host.libraryFolder, ".local"), { recursive: true });
      writeFileSync(join(host.libraryFolder, ".local/device.json"), JSON.stringify({ id: name }));
      const library = await openLibraryService({
        database: boundToHost(host.url, new NativeLibraryDatabaseDriver()),
        embeddingStorage: boundToHost(host.url, new NativeEmbeddingStorage()),
        files: boundToHost(host.url, new LibraryFileAccess("library")),
        startSync: (storage) => new LibrarySync(storage),
      });
      const remote = () =>
        new ICloudRemote(boundToHost(host.url, new LibraryFileAccess("icloud")), (path) => {
          setShellTransport({ kind: "test-host", url: host.url });
          return requestICloudDownload(path);
        });
      return { name, host, library, remote };
    },
    reset() {
      for (const host of hosts) rmSync(host.libraryFolder, { recursive: true, force: true });
      for (const entry of readdirSync(cloudFolder)) rmSync(join(cloudFolder, entry), { recursive: true, force: true });
    },
    async stop() {
      await Promise.all(hosts.map((host) => host.stop()));
      rmSync(cloudFolder, { recursive: true, force: true });
    },
  };
}

export interface CloudCall {
  kind: "download" | "upload" | "delete";
  path: string;
}

// A cloud in front of another that records every call, can fail the k-th call, and can hold a
// call back until the test lets it go.
export class TestCloud implements CloudStorage {
  readonly calls: CloudCall[] = [];
  readonly inner: CloudStorage;
  private readonly moved: (CloudCall & { size: number })[] = [];
  failAt: ((call: CloudCall, number: number) => boolean) | null = null;
  private holds: { match: (call: CloudCall) => boolean; reached: () => void; release: Promise<void> }[] = [];

  constructor(inner: CloudStorage) {
    this.inner = inner;
  }

  get placeName() {
    return this.inner.placeName;
  }

  // Holds the first matching call before it reaches the cloud; answers when it is held and a
  // function that lets it go on.
  holdAt(match: (call: CloudCall) => boolean): { reached: Promise<void>; release: () => void } {
    let reached!: () => void;
    let release!: () => void;
    const reachedPromise = new Promise<void>((done) => (reached = done));
    const releasePromise = new Promise<void>((done) => (release = done));
    this.holds.push({ match, reached, release: releasePromise });
    return { reached: reachedPromise, release };
  }

  private async pass(call: CloudCall): Promise<void> {
    this.calls.push(call);
    const at = this.holds.findIndex((hold) => hold.match(call));
    if (at >= 0) {
      const [hold] = this.holds.splice(at, 1);
      hold.reached();
      await hold.release;
    }
    if (this.failAt?.(call, this.calls.length)) throw new Error(`The test cloud refused ${call.kind} ${call.path}.`);
  }

  async download(path: string) {
    await this.pass({ kind: "download", path });
    const bytes = await this.inner.download(path);
    this.moved.push({ kind: "download", path, size: bytes?.byteLength ?? 0 });
    return bytes;
  }

  async upload(path: string, bytes: Uint8Array) {
    await this.pass({ kind: "upload", path });
    await this.inner.upload(path, bytes);
    this.moved.push({ kind: "upload", path, size: bytes.byteLength });
  }

  // Bytes that went through the calls of this kind, optionally only for paths that match.
  bytesMoved(kind: "download" | "upload", pattern?: RegExp): number {
    return this.moved.filter((call) => call.kind === kind && (!pattern || pattern.test(call.path))).reduce((sum, call) => sum + call.size, 0);
  }

  async delete(path: string) {
    await this.pass({ kind: "delete", path });
    return this.inner.delete(path);
  }

  isDownloadPending(path: string) {
    return this.inner.isDownloadPending?.(path) ?? false;
  }

  count(kind: CloudCall["kind"], pattern?: RegExp): number {
    return this.calls.filter((call) => call.kind === kind && (!pattern || pattern.test(call.path))).length;
  }
}

// A second cloud beside the stand-in iCloud Drive folder: a plain folder read and written by the
// test itself, named as the person would know it in problem texts.
export class FolderCloud implements CloudStorage {
  readonly folder: string;
  readonly placeName: string;

  constructor(folder: string, placeName = "Google Drive") {
    this.folder = folder;
    this.placeName = placeName;
    mkdirSync(folder, { recursive: true });
  }

  async download(path: string) {
    const file = join(this.folder, path);
    return existsSync(file) ? new Uint8Array(readFileSync(file)) : null;
  }

  async upload(path: string, bytes: Uint8Array) {
    const file = join(this.folder, path);
    mkdirSync(dirname(file), { recursive: true });
    writeFileSync(file, bytes);
  }

  async delete(path: string) {
    rmSync(join(this.folder, path), { recursive: true, force: true });
  }

  // Empties the folder.
  clear(): void {
    for (const entry of readdirSync(this.folder)) rmSync(join(this.folder, entry), { recursive: true, force: true });
  }
}
