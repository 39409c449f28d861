// A stand-in Google Drive (files resource, resumable uploads) and a stand-in Google token
// endpoint on 127.0.0.1. The Drive parses each list query, checks the Bearer token of every
// call (a stale one is answered 401) and records which token each call used.
import { createHash } from "node:crypto";
import { createServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";

export interface DriveFile {
  id: string;
  name: string;
  parent: string;
  mimeType: string;
  trashed: boolean;
  bytes: Uint8Array;
}

export interface DriveCall {
  method: string;
  path: string;
  query: URLSearchParams;
  token: string | null;
  q?: ParsedQuery;
}

export interface ParsedQuery {
  parent: string;
  name: string;
  trashed: false;
  mimeType?: string;
}

export type DriveFault =
  | { status: number }
  | { drop: true }
  | { noLocation: true }
  | { location: string };

export const FOLDER = "application/vnd.google-apps.folder";

function readBody(request: IncomingMessage): Promise<Buffer> {
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    request.on("data", (chunk: Buffer) => chunks.push(chunk));
    request.on("end", () => resolve(Buffer.concat(chunks)));
    request.on("error", reject);
  });
}

// Reads one quoted value of the query language from `text` at `at` (just past the quote).
function quoted(text: string, at: number): [string, number] {
  let value = "";
  for (let i = at; i < text.length; i++) {
    const c = text[i];
    if (c === "\\") {
      value += text[++i];
    } else if (c === "'") {
      return [value, i + 1];
    } else {
      value += c;
    }
  }
  throw new Error(`unterminated value in ${text}`);
}

// The exact query the remote sends: '<p>' in parents and name = '<n>' and trashed = false
// [and mimeType = '<t>'].
export function parseDriveQuery(q: string): ParsedQuery {
  const expect = (at: number, literal: string) => {
    if (q.slice(at, at + literal.length) !== literal) throw new Error(`expected ${literal} at ${at} in ${q}`);
    return at + literal.length;
  };
  let at = expect(0, "'");
  const [parent, afterParent] = quoted(q, at);
  at = expect(afterParent, " in parents and name = '");
  const [name, afterName] = quoted(q, at);
  at = expect(afterName, " and trashed = false");
  const parsed: ParsedQuery = { parent, name, trashed: false };
  if (at < q.length) {
    at = expect(at, " and mimeType = '");
    const [mimeType, afterType] = quoted(q, at);
    if (afterType !== q.length) throw new Error(`trailing text in ${q}`);
    parsed.mimeType = mimeType;
  }
  return parsed;
}

export class FakeDrive {
  readonly files = new Map<string, DriveFile>();
  readonly calls: DriveCall[] = [];
  readonly validTokens = new Set<string>(["token-1"]);
  readonly faults: { when: (call: DriveCall) => boolean; fault: DriveFault; always: boolean }[] = [];
  folderCreations = 0;
  origin = "";
  private nextId = 1;
  private readonly sessions = new Map<string, { id: string | null; name: string; parent: string }>();
  private server: Server | null = null;

  async start(): Promise<void> {
    this.server = createServer((request, response) => {
      this.handle(request, response).catch((error: unknown) => {
        response.writeHead(500).end(String(error));
      });
    });
    await new Promise<void>((resolve) => this.server!.listen(0, "127.0.0.1", resolve));
    this.origin = `http://127.0.0.1:${(this.server.address() as AddressInfo).port}`;
  }

  close(): Promise<void> {
    return new Promise((resolve) => {
      this.server?.closeAllConnections();
      this.server?.close(() => resolve());
    });
  }

  add(name: string, parent: string, options: { mimeType?: string; trashed?: boolean; bytes?: Uint8Array } = {}): DriveFile {
    const file: DriveFile = {
      id: `f${this.nextId++}`,
      name,
      parent,
      mimeType: options.mimeType ?? "application/octet-stream",
      trashed: options.trashed ?? false,
      bytes: options.bytes ?? new Uint8Array(),
    };
    this.files.set(file.id, file);
    return file;
  }

  // The live file at a "/"-separated path from the Drive's root ("Quarn/items/a/item.json").
  at(path: string): DriveFile | undefined {
    let parent = "root";
    let found: DriveFile | undefined;
    for (const part of path.split("/")) {
      found = [...this.files.values()].find((f) => f.parent === parent && f.name === part && !f.trashed);
      if (!found) return undefined;
      parent = found.id;
    }
    return found;
  }

  // A fault for the next matching call, or (`always`) for every one.
  fail(when: (call: DriveCall) => boolean, fault: DriveFault, always = false): void {
    this.faults.push({ when, fault, always });
  }

  reset(): void {
    this.files.clear();
    this.calls.length = 0;
    this.faults.length = 0;
    this.sessions.clear();
    this.folderCreations = 0;
    this.validTokens.clear();
    this.validTokens.add("token-1");
  }

  private async handle(request: IncomingMessage, response: ServerResponse): Promise<void> {
    const url = new URL(request.url ?? "/", this.origin);
    const authorization = request.headers.authorization ?? "";
    const token = authorization.startsWith("Bearer ") ? authorization.slice(7) : null;
    const call: DriveCall = { method: request.method ?? "GET", path: url.pathname, query: url.searchParams, token };
    const q = url.searchParams.get("q");
    if (q !== null) call.q = parseDriveQuery(q);
    this.calls.push(call);
    const body = await readBody(request);

    const faultIndex = this.faults.findIndex((f) => f.when(call));
    const matched = faultIndex >= 0 ? this.faults[faultIndex] : null;
    if (matched && !matched.always) this.faults.splice(faultIndex, 1);
    const fault = matched?.fault ?? null;
    if (fault && "drop" in fault) {
      request.socket.destroy();
      return;
    }
    if (fault && "status" in fault) {
      response.writeHead(fault.status, { "content-type": "application/json" }).end('{"error":{}}');
      return;
    }
    if (!token || !this.validTokens.has(token)) {
      response.writeHead(401, { "content-type": "application/json" }).end('{"error":{"code":401}}');
      return;
    }
    const json = (status: number, value: unknown, headers: Record<string, string> = {}): void => {
      response.writeHead(status, { "content-type": "application/json", ...headers }).end(JSON.stringify(value));
    };

    const session = (record: { id: string | null; name: string; parent: string }) => {
      if (fault && "noLocation" in fault) return json(200, {});
      const sid = `s${this.sessions.size + 1}`;
      this.sessions.set(sid, record);
      const location = fault && "location" in fault ? fault.location : `${this.origin}/upload-session/${sid}`;
      return json(200, {}, { location });
    };

    const fileMatch = /^\/drive\/v3\/files\/([^/]+)$/.exec(url.pathname);
    const uploadMatch = /^\/upload\/drive\/v3\/files(?:\/([^/]+))?$/.exec(url.pathname);
    const sessionMatch = /^\/upload-session\/([^/]+)$/.exec(url.pathname);

    if (url.pathname === "/drive/v3/files" && call.method === "GET" && call.q) {
      const { parent, name, mimeType } = call.q;
      const found = [...this.files.values()].filter(
        (f) => f.parent === parent && f.name === name && !f.trashed && (!mimeType || f.mimeType === mimeType),
      );
      const size = Number(url.searchParams.get("pageSize") ?? "100");
      return json(200, { files: found.slice(0, size).map((f) => ({ id: f.id })) });
    }
    if (url.pathname === "/drive/v3/files" && call.method === "POST") {
      const meta = JSON.parse(body.toString("utf8")) as { name: string; mimeType: string; parents: string[] };
      if (meta.mimeType === FOLDER) this.folderCreations++;
      const file = this.add(meta.name, meta.parents[0], { mimeType: meta.mimeType });
      return json(200, { id: file.id });
    }
    if (fileMatch && call.method === "GET" && url.searchParams.get("alt") === "media") {
      const file = this.files.get(fileMatch[1]);
      if (!file || file.trashed) return json(404, { error: {} });
      response.writeHead(200, { "content-type": "application/octet-stream" }).end(file.bytes);
      return;
    }
    if (fileMatch && call.method === "DELETE") {
      const remove = (id: string) => {
        this.files.delete(id);
        for (const child of [...this.files.values()]) if (child.parent === id) remove(child.id);
      };
      if (!this.files.has(fileMatch[1])) return json(404, { error: {} });
      remove(fileMatch[1]);
      response.writeHead(204).end();
      return;
    }
    if (uploadMatch && url.searchParams.get("uploadType") === "resumable") {
      if (call.method === "PATCH" && uploadMatch[1]) {
        const file = this.files.get(uploadMatch[1]);
        if (!file) return json(404, { error: {} });
        return session({ id: file.id, name: file.name, parent: file.parent });
      }
      if (call.method === "POST" && !uploadMatch[1]) {
        const meta = JSON.parse(body.toString("utf8")) as { name: string; parents: string[] };
        return session({ id: null, name: meta.name, parent: meta.parents[0] });
      }
    }
    if (sessionMatch && call.method === "PUT") {
      const record = this.sessions.get(sessionMatch[1]);
      if (!record) return json(404, { error: {} });
      const bytes = new Uint8Array(body);
      if (record.id && this.files.has(record.id)) this.files.get(record.id)!.bytes = bytes;
      else this.add(record.name, record.parent, { bytes });
      return json(200, {});
    }
    json(404, { error: { message: `no route ${call.method} ${url.pathname}` } });
  }
}

export interface TokenRequest {
  form: URLSearchParams;
  contentType: string | undefined;
}

// The token endpoint: checks that SHA-256(code_verifier) is the challenge the authorisation
// page was given for the code, and answers code and refresh grants.
export class FakeTokenEndpoint {
  readonly requests: TokenRequest[] = [];
  readonly codes = new Map<string, { challenge: string; redirectUri: string }>();
  status = 200;
  withRefreshToken = true;
  email: string | null = "someone@example.com";
  expiresIn = 3600;
  accessTokens = 0;
  refreshDelayMs = 0;
  origin = "";
  private server: Server | null = null;

  get url(): string {
    return `${this.origin}/token`;
  }

  async start(): Promise<void> {
    this.server = createServer((request, response) => {
      void this.handle(request, response);
    });
    await new Promise<void>((resolve) => this.server!.listen(0, "127.0.0.1", resolve));
    this.origin = `http://127.0.0.1:${(this.server.address() as AddressInfo).port}`;
  }

  close(): Promise<void> {
    return new Promise((resolve) => {
      this.server?.closeAllConnections();
      this.server?.close(() => resolve());
    });
  }

  private async handle(request: IncomingMessage, response: ServerResponse): Promise<void> {
    const form = new URLSearchParams((await readBody(request)).toString("utf8"));
    this.requests.push({ form, contentType: request.headers["content-type"] });
    const json = (status: number, value: unknown): void => {
      response.writeHead(status, { "content-type": "application/json" }).end(JSON.stringify(value));
    };
    if (this.status !== 200) return json(this.status, { error: "invalid_grant" });
    if (form.get("client_id") !== "test-client.apps" || form.get("client_secret") !== "test-secret") {
      return json(401, { error: "invalid_client" });
    }
    const accessToken = `access-${++this.accessTokens}`;
    if (form.get("grant_type") === "authorization_code") {
      const issued = this.codes.get(form.get("code") ?? "");
      const verifier = form.get("code_verifier") ?? "";
      const challenge = createHash("sha256").update(verifier).digest("base64url");
      if (!issued || issued.challenge !== challenge || issued.redirectUri !== form.get("redirect_uri")) {
        return json(400, { error: "invalid_grant" });
      }
      const payload = Buffer.from(JSON.stringify(this.email ? { email: this.email } : {})).toString("base64url");
      return json(200, {
        access_token: accessToken,
        expires_in: this.expiresIn,
        ...(this.withRefreshToken ? { refresh_token: "refresh-1" } : {}),
        id_token: `header.${payload}.signature`,
      });
    }
    if (form.get("grant_type") === "refresh_token") {
      if (this.refreshDelayMs) await new Promise((resolve) => setTimeout(resolve, this.refreshDelayMs));
      return json(200, { access_token: accessToken, expires_in: this.expiresIn });
    }
    json(400, { error: "unsupported_grant_type" });
  }
}
