// The cloud copy in Google Drive: the Drive API's files resource under a folder "Quarn" in
// the Drive's root. Folder ids are kept for one sync run and lookups of the same folder are
// shared, so each folder is looked up, or created, once.
import type { CloudStorage } from "./cloud-storage";

export const FOLDER_MIME_TYPE = "application/vnd.google-apps.folder";
const ROOT_FOLDER = "Quarn";

export const driveAccessLost = "Quarn lost access to your Google Drive. Connect it again in Settings › Sync.";
export const driveFullOrBusy = "Your Google Drive is full or busy. New saves stay on this device.";
export const driveDidNotRespond = "Google Drive didn't respond. Press Sync to try again.";
export const driveRefusedUpload = "Google Drive didn't accept the upload.";

export interface GoogleDriveRemoteOptions {
  fetch: (input: string, init?: RequestInit) => Promise<Response>;
  accessToken: () => Promise<string>;
  // The API's origin, e.g. "https://www.googleapis.com".
  apiOrigin: string;
}

export function statusMessage(status: number): string {
  if (status === 401) return driveAccessLost;
  if (status === 403) return driveFullOrBusy;
  return driveDidNotRespond;
}

// A value inside single quotes of the Drive query language.
export function escapeQueryValue(value: string): string {
  return value.replace(/\\/g, "\\\\").replace(/'/g, "\\'");
}

function splitPath(path: string): { folder: string; name: string } {
  const slash = path.lastIndexOf("/");
  return slash < 0 ? { folder: "", name: path } : { folder: path.slice(0, slash), name: path.slice(slash + 1) };
}

function sameOrigin(a: URL, b: URL): boolean {
  return a.protocol === b.protocol && a.hostname === b.hostname && a.port === b.port;
}

export class GoogleDriveRemote implements CloudStorage {
  readonly placeName = "Google Drive";
  readonly options: GoogleDriveRemoteOptions;
  private readonly folderIds = new Map<string, string>();
  private readonly folderLookups = new Map<string, Promise<string | null>>();
  private readonly api: URL;

  constructor(options: GoogleDriveRemoteOptions) {
    this.options = options;
    this.api = new URL(options.apiOrigin);
  }

  private get filesEndpoint(): string {
    return `${this.api.origin}/drive/v3/files`;
  }

  private get uploadEndpoint(): string {
    return `${this.api.origin}/upload/drive/v3/files`;
  }

  async download(path: string): Promise<Uint8Array | null> {
    const id = await this.findPath(path);
    if (!id) return null;
    const response = await this.request(`${this.filesEndpoint}/${encodeURIComponent(id)}?alt=media`);
    return new Uint8Array(await response.arrayBuffer());
  }

  async upload(path: string, bytes: Uint8Array): Promise<void> {
    const { folder, name } = splitPath(path);
    const folderId = await this.findFolder(folder, true);
    if (!folderId) throw new Error(`Couldn't make the ${folder} folder in Google Drive.`);
    const existing = await this.findChild(folderId, name);
    const session = await this.startUpload(existing, name, folderId);
    await this.request(session, { method: "PUT", body: bytes as Uint8Array<ArrayBuffer> });
  }

  async delete(path: string): Promise<void> {
    const id = await this.findPath(path);
    if (!id) return;
    await this.request(`${this.filesEndpoint}/${encodeURIComponent(id)}`, { method: "DELETE" });
    const key = [ROOT_FOLDER, ...path.split("/").filter(Boolean)].join("/");
    for (const cached of [...this.folderIds.keys()]) {
      if (cached === key || cached.startsWith(`${key}/`)) this.folderIds.delete(cached);
    }
  }

  private async findPath(path: string): Promise<string | null> {
    const { folder, name } = splitPath(path);
    const folderId = await this.findFolder(folder, false);
    return folderId ? this.findChild(folderId, name) : null;
  }

  private async findFolder(folder: string, create: boolean): Promise<string | null> {
    const parts = `${ROOT_FOLDER}/${folder}`.split("/").filter(Boolean);
    let parent = "root";
    let key = "";
    for (const part of parts) {
      key = key ? `${key}/${part}` : part;
      const id = this.folderIds.get(key) ?? (await this.lookUpFolder(key, part, parent, create));
      if (!id) return null;
      this.folderIds.set(key, id);
      parent = id;
    }
    return parent;
  }

  private lookUpFolder(key: string, name: string, parent: string, create: boolean): Promise<string | null> {
    const lookupKey = `${create ? "create" : "find"}:${key}`;
    const underWay = this.folderLookups.get(lookupKey);
    if (underWay) return underWay;
    const lookup = this.findOrCreateFolder(name, parent, create).finally(() => this.folderLookups.delete(lookupKey));
    this.folderLookups.set(lookupKey, lookup);
    return lookup;
  }

  private async findOrCreateFolder(name: string, parent: string, create: boolean): Promise<string | null> {
    const found = await this.findChild(parent, name, FOLDER_MIME_TYPE);
    if (found || !create) return found;
    return this.createFolder(name, parent);
  }

  private async findChild(parent: string, name: string, mimeType?: string): Promise<string | null> {
    const clauses = [`'${escapeQueryValue(parent)}' in parents`, `name = '${escapeQueryValue(name)}'`, "trashed = false"];
    if (mimeType) clauses.push(`mimeType = '${escapeQueryValue(mimeType)}'`);
    const query = new URLSearchParams([
      ["spaces", "drive"],
      ["q", clauses.join(" and ")],
      ["fields", "files(id)"],
      ["pageSize", "1"],
    ]);
    const response = await this.request(`${this.filesEndpoint}?${query.toString()}`);
    const body = (await response.json()) as { files?: { id?: unknown }[] };
    const id = body.files?.[0]?.id;
    return typeof id === "string" ? id : null;
  }

  private async createFolder(name: string, parent: string): Promise<string> {
    const response = await this.request(this.filesEndpoint, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ name, mimeType: FOLDER_MIME_TYPE, parents: [parent] }),
    });
    const { id } = (await response.json()) as { id?: unknown };
    if (typeof id !== "string") throw new Error(driveDidNotRespond);
    return id;
  }

  // Opens a resumable session and answers its address, which must be on the API's own
  // scheme, host and port: the access token goes nowhere else.
  private async startUpload(existingId: string | null, name: string, folderId: string): Promise<string> {
    const response = existingId
      ? await this.request(`${this.uploadEndpoint}/${encodeURIComponent(existingId)}?uploadType=resumable`, {
          method: "PATCH",
          headers: { "Content-Type": "application/json" },
          body: "{}",
        })
      : await this.request(`${this.uploadEndpoint}?uploadType=resumable`, {
          method: "POST",
          headers: { "Content-Type": "application/json" },
          body: JSON.stringify({ name, parents: [folderId] }),
        });
    const location = response.headers.get("location");
    if (!location) throw new Error(driveRefusedUpload);
    let session: URL;
    try {
      session = new URL(location, this.api);
    } catch {
      throw new Error(driveRefusedUpload);
    }
    if (!sameOrigin(session, this.api)) throw new Error(driveRefusedUpload);
    return session.href;
  }

  private async request(url: string, init: RequestInit = {}): Promise<Response> {
    const token = await this.options.accessToken();
    const headers = new Headers(init.headers);
    headers.set("Authorization", `Bearer ${token}`);
    const response = await this.options.fetch(url, { ...init, headers });
    if (!response.ok) {
      await response.body?.cancel().catch(() => undefined);
      throw new Error(statusMessage(response.status));
    }
    return response;
  }
}
