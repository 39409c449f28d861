import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, expect, test } from "vitest";
import { setShellTransport } from "../../pages/shell/transport";
import { applyNativeWindowTheme } from "./native-window-theme";

// A stand-in for the window shell that records the calls it receives.
const calls: { command: string; window: string | undefined; body: unknown }[] = [];
let server: Server;
let url = "";

beforeAll(async () => {
  server = createServer((request, response) => {
    let text = "";
    request.on("data", (chunk) => (text += chunk));
    request.on("end", () => {
      calls.push({
        command: decodeURIComponent(request.url?.slice(1) ?? ""),
        window: request.headers["x-quarn-window"] as string | undefined,
        body: JSON.parse(text),
      });
      response.writeHead(200, { "Content-Type": "application/json" }).end("null");
    });
  });
  await new Promise<void>((done) => server.listen(0, "127.0.0.1", done));
  url = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
});

afterAll(async () => {
  setShellTransport({ kind: "ipc" });
  await new Promise((done) => server.close(done));
});

async function callsReach(count: number): Promise<void> {
  for (let i = 0; i < 100 && calls.length < count; i++) await new Promise((r) => setTimeout(r, 10));
}

test("the window theme goes to the shell's set-theme operation of the calling window", async () => {
  setShellTransport({ kind: "test-host", url, windowLabel: "settings" });
  applyNativeWindowTheme(null);
  await callsReach(1);
  applyNativeWindowTheme("light");
  await callsReach(2);
  applyNativeWindowTheme("dark");
  await callsReach(3);
  expect(calls).toEqual([
    { command: "shell:window.set_theme", window: "settings", body: { theme: null } },
    { command: "shell:window.set_theme", window: "settings", body: { theme: "light" } },
    { command: "shell:window.set_theme", window: "settings", body: { theme: "dark" } },
  ]);
});

test("outside the desktop shell no call is made", async () => {
  calls.length = 0;
  setShellTransport({ kind: "test-host", url, platform: null });
  applyNativeWindowTheme("dark");
  await new Promise((r) => setTimeout(r, 50));
  expect(calls).toEqual([]);
});
