import { createServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, afterEach, beforeAll, describe, expect, test } from "vitest";
import { startTestHost, type TestHost } from "../../test/test-host";
import { fetch as shellFetch } from "./http";
import { setShellTransport } from "./transport";

let host: TestHost;
let server: Server;
let base: string;
let connections = 0;
const waiting = new Map<string, () => void>();
const closed = new Set<string>();

function handle(req: IncomingMessage, res: ServerResponse): void {
  const url = new URL(req.url ?? "/", base);
  const tag = url.searchParams.get("tag") ?? "";
  req.on("close", () => closed.add(tag));
  switch (url.pathname) {
    case "/stream":
      res.writeHead(200, { "Content-Type": "text/plain" });
      res.write("first");
      waiting.set(tag, () => res.end("second"));
      return;
    case "/stall":
      res.writeHead(200, { "Content-Type": "text/plain" });
      res.write("beginning");
      return;
    case "/silent":
      return;
    case "/start":
      res.writeHead(302, { Location: "/middle" }).end();
      return;
    case "/middle":
      res.writeHead(307, { Location: `${base}/end` }).end();
      return;
    case "/end":
      res.writeHead(200, { "Content-Type": "text/plain" }).end("arrived");
      return;
    case "/echo": {
      const chunks: Buffer[] = [];
      req.on("data", (c: Buffer) => chunks.push(c));
      req.on("end", () => {
        res.writeHead(201, { "Content-Type": "application/json", "X-Reply": "yes" });
        res.end(
          JSON.stringify({
            method: req.method,
            type: req.headers["content-type"] ?? null,
            agent: req.headers["user-agent"] ?? null,
            body: Buffer.concat(chunks).toString(),
          }),
        );
      });
      return;
    }
    case "/empty":
      res.writeHead(204).end();
      return;
    default:
      res.writeHead(404).end();
  }
}

beforeAll(async () => {
  host = await startTestHost();
  server = createServer(handle);
  server.on("connection", () => (connections += 1));
  await new Promise<void>((done) => server.listen(0, "127.0.0.1", done));
  base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
});

afterAll(async () => {
  server?.closeAllConnections();
  await new Promise((done) => server?.close(done));
  await host?.stop();
});

afterEach(() => {
  setShellTransport({ kind: "test-host", url: host.url });
});

async function until(check: () => boolean): Promise<void> {
  for (let i = 0; i < 100 && !check(); i++) await new Promise((r) => setTimeout(r, 50));
}

describe("fetch through the HTTP plug-in", () => {
  test("the body streams before the server has finished", async () => {
    setShellTransport({ kind: "test-host", url: host.url });
    const response = await shellFetch(`${base}/stream?tag=s`, { headers: { "Accept-Encoding": "identity" } });
    expect(response.status).toBe(200);
    expect(response.headers.get("content-type")).toBe("text/plain");
    const reader = response.body!.getReader();
    const first = await reader.read();
    expect(new TextDecoder().decode(first.value)).toBe("first");
    waiting.get("s")!();
    let rest = "";
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      rest += new TextDecoder().decode(value);
    }
    expect(rest).toBe("second");
  });

  test("an abort in the middle of the body errors the stream and closes the connection", async () => {
    setShellTransport({ kind: "test-host", url: host.url });
    const abort = new AbortController();
    const response = await shellFetch(`${base}/stall?tag=a`, { signal: abort.signal });
    const reader = response.body!.getReader();
    expect(new TextDecoder().decode((await reader.read()).value)).toBe("beginning");
    const next = reader.read();
    abort.abort();
    await expect(next).rejects.toMatchObject({ name: "AbortError" });
    await until(() => closed.has("a"));
    expect(closed.has("a")).toBe(true);
  });

  test("an abort before the answer rejects at once", async () => {
    setShellTransport({ kind: "test-host", url: host.url });
    const abort = new AbortController();
    const pending = shellFetch(`${base}/silent?tag=b`, { signal: abort.signal });
    setTimeout(() => abort.abort(), 200);
    await expect(pending).rejects.toMatchObject({ name: "AbortError" });
    await until(() => closed.has("b"));
    expect(closed.has("b")).toBe(true);
    await expect(shellFetch(`${base}/end`, { signal: AbortSignal.abort() })).rejects.toMatchObject({
      name: "AbortError",
    });
  });

  test("redirects are followed to the final address, or given as they came", async () => {
    setShellTransport({ kind: "test-host", url: host.url });
    const followed = await shellFetch(`${base}/start`);
    expect(followed.status).toBe(200);
    expect(followed.url).toBe(`${base}/end`);
    expect(followed.redirected).toBe(true);
    expect(await followed.text()).toBe("arrived");

    const manual = await shellFetch(`${base}/start`, { redirect: "manual" });
    expect(manual.status).toBe(302);
    expect(manual.headers.get("location")).toBe("/middle");
    expect(manual.url).toBe(`${base}/start`);
    expect(manual.redirected).toBe(false);
  });

  test("method, headers and body go out as given", async () => {
    setShellTransport({ kind: "test-host", url: host.url });
    const response = await shellFetch(`${base}/echo`, {
      method: "POST",
      headers: { "User-Agent": "Quarn", "Content-Type": "application/json" },
      body: JSON.stringify({ a: 1 }),
    });
    expect(response.status).toBe(201);
    expect(response.ok).toBe(true);
    expect(response.headers.get("x-reply")).toBe("yes");
    expect(await response.json()).toEqual({
      method: "POST",
      type: "application/json",
      agent: "Quarn",
      body: '{"a":1}',
    });

    const form = new FormData();
    form.append("field", "value");
    const posted = await shellFetch(new Request(`${base}/echo`, { method: "POST", body: form }));
    const echoed = (await posted.json()) as { type: string; body: string };
    expect(echoed.type).toMatch(/^multipart\/form-data; boundary=/);
    expect(echoed.body).toContain("value");

    const empty = await shellFetch(`${base}/empty`);
    expect(empty.status).toBe(204);
    expect(empty.body).toBeNull();
  });

  test("a server that cannot be reached rejects with error sending request", async () => {
    setShellTransport({ kind: "test-host", url: host.url });
    const closedServer = createServer();
    await new Promise<void>((done) => closedServer.listen(0, "127.0.0.1", done));
    const port = (closedServer.address() as AddressInfo).port;
    await new Promise((done) => closedServer.close(done));
    const error = await shellFetch(`http://127.0.0.1:${port}/`).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(TypeError);
    expect((error as TypeError).message).toContain("error sending request");
  });

  test.each(["quick-capture", "capture-hud", "timer-notch", "voice-recorder"])(
    "a fetch from the %s panel is refused before any connection",
    async (label) => {
      setShellTransport({ kind: "test-host", url: host.url, windowLabel: label });
      const before = connections;
      await expect(shellFetch(`${base}/end`)).rejects.toBeInstanceOf(TypeError);
      expect(connections).toBe(before);
    },
  );

  test("the settings window may fetch too", async () => {
    setShellTransport({ kind: "test-host", url: host.url, windowLabel: "settings" });
    expect(await (await shellFetch(`${base}/end`)).text()).toBe("arrived");
  });
});
