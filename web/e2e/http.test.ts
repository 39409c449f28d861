// The HTTP plug-in in the real application: the main window's page fetches from a server
// on 127.0.0.1 through the shell's IPC scheme and reads the body as it streams.
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, expect, test } from "vitest";
import { inPage, type RunningApp, startApp, waitFor } from "./app";

let app: RunningApp;
let server: Server;
let base: string;
let release: (() => void) | null = null;

beforeAll(async () => {
  server = createServer((req, res) => {
    if (req.url === "/stream") {
      res.writeHead(200, { "Content-Type": "text/plain", "X-Served": "here" });
      res.write("first ");
      release = () => res.end("second");
      return;
    }
    if (req.url === "/moved") {
      res.writeHead(302, { Location: "/stream" }).end();
      return;
    }
    res.writeHead(404).end();
  });
  await new Promise<void>((done) => server.listen(0, "127.0.0.1", done));
  base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  app = await startApp();
  await waitFor(async () => (await app.driver.getCurrentUrl()).startsWith("quarn-app://"), "the main page");
  await waitFor(
    async () => (await app.driver.executeScript("return document.readyState")) === "complete",
    "the main page to load",
  );
});

afterAll(async () => {
  await app?.stop();
  server?.closeAllConnections();
  await new Promise((done) => server?.close(done));
});

// The page side of the plug-in's calls, as the pages' shell module makes them.
const shellCall = `async function shell(name, args) {
  const r = await fetch("ipc://localhost/" + name, { method: "POST", mode: "cors",
    headers: { "Content-Type": "application/json" }, body: JSON.stringify(args) });
  if (!r.ok) throw await r.json();
  return (r.headers.get("Content-Type") || "").startsWith("application/octet-stream") ? r.arrayBuffer() : r.json();
}`;

test("the main window fetches through the plug-in and the body streams", async () => {
  const started = await inPage<{ rid: number; head: { status: number; url: string; headers: string[][] }; first: string }>(
    app.driver,
    `${shellCall}
     const rid = await shell("shell:http.fetch", { method: "GET", url: args[0], headers: [["Accept-Encoding", "identity"]], body: null, redirect: "follow" });
     const head = await shell("shell:http.fetch_send", { rid });
     const first = new TextDecoder().decode(await shell("shell:http.fetch_read_body", { rid }));
     window.__quarnTestRid = rid;
     return { rid, head, first };`,
    `${base}/moved`,
  );
  expect(started.head.status).toBe(200);
  expect(started.head.url).toBe(`${base}/stream`);
  expect(started.head.headers).toContainEqual(["X-Served", "here"]);
  expect(started.first).toBe("first ");

  release?.();
  const rest = await inPage<string>(
    app.driver,
    `${shellCall}
     let text = "";
     for (;;) {
       const chunk = await shell("shell:http.fetch_read_body", { rid: window.__quarnTestRid });
       if (chunk.byteLength === 0) return text;
       text += new TextDecoder().decode(chunk);
     }`,
  );
  expect(rest).toBe("second");
});

test("a network failure reaches the page with error sending request", async () => {
  const closed = createServer();
  await new Promise<void>((done) => closed.listen(0, "127.0.0.1", done));
  const port = (closed.address() as AddressInfo).port;
  await new Promise((done) => closed.close(done));
  const answer = await inPage<{ thrown?: string }>(
    app.driver,
    `${shellCall}
     const rid = await shell("shell:http.fetch", { method: "GET", url: args[0] });
     await shell("shell:http.fetch_send", { rid });
     return {};`,
    `http://127.0.0.1:${port}/`,
  );
  expect(answer.thrown).toContain("error sending request");
});
