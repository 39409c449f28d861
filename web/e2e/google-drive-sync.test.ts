// The real application syncing its library into a stand-in Google Drive on 127.0.0.1: a
// stored sign-in whose access token has run out is refreshed at a stand-in token endpoint,
// and the opening sync puts every item and the manifest under "Quarn" with the fresh token.
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, expect, test } from "vitest";
import { FakeDrive, FakeTokenEndpoint } from "../test/google-drive-server";
import { inPage, ipcFromPage, pageLoaded, type RunningApp, startApp, waitFor } from "./app";
import { DesktopBus } from "./desktop-bus";
import { manyItems, writeLibrary } from "./fixtures/library-items";

const bus = new DesktopBus();
const drive = new FakeDrive();
const tokens = new FakeTokenEndpoint();
let probe: Server;
let app: RunningApp;

const ipc = <T>(command: string, body: unknown) => ipcFromPage<T>(app, command, body);

beforeAll(async () => {
  await Promise.all([bus.start(), drive.start(), tokens.start()]);
  await bus.keyring();
  probe = createServer((_req, res) => res.writeHead(204).end());
  await new Promise<void>((done) => probe.listen(0, "127.0.0.1", done));
  process.env.DBUS_SESSION_BUS_ADDRESS = bus.address;
  process.env.QUARN_PROBE_URL = `http://127.0.0.1:${(probe.address() as AddressInfo).port}/probe`;
  // Only the token the endpoint will issue next is good at the Drive.
  drive.validTokens.clear();
  drive.validTokens.add("access-1");
  app = await startApp((home) => writeLibrary(home, manyItems(3)));
  await pageLoaded(app);
  await app.driver.executeScript(
    `localStorage.setItem("quarn.onboarding.finished", "true");
     localStorage.setItem("quarn.google-client-id", JSON.stringify("test-client.apps"));
     localStorage.setItem("quarn.google-client-secret", JSON.stringify("test-secret"));
     localStorage.setItem("quarn.google-token-endpoint", JSON.stringify(arguments[0]));
     localStorage.setItem("quarn.google-drive-api-origin", JSON.stringify(arguments[1]));`,
    tokens.url,
    drive.origin,
  );
  const stored = await ipc("write_secret", {
    name: "google-drive",
    value: JSON.stringify({ refreshToken: "refresh-1", accessToken: "expired", expiresAt: "2020-01-01T00:00:00.000Z", email: null }),
  });
  expect(stored.ok).toBe(true);
  await app.driver.executeScript(`localStorage.setItem("quarn.sync-method", "google-drive");`);
  await app.driver.navigate().refresh();
  await pageLoaded(app);
}, 180000);

afterAll(async () => {
  await app?.stop();
  probe?.closeAllConnections();
  await new Promise((done) => probe?.close(done));
  await Promise.all([drive.close(), tokens.close()]);
  bus.stop();
  delete process.env.DBUS_SESSION_BUS_ADDRESS;
  delete process.env.QUARN_PROBE_URL;
});

test("the opening sync refreshes the token and fills the Drive under Quarn", async () => {
  const ids = manyItems(3).map((item) => item.record.id);
  await waitFor(
    async () => drive.at("Quarn/library.json") !== undefined && ids.every((id) => drive.at(`Quarn/items/${id}/item.json`)),
    "the library in the Drive",
    60000,
  );
  const manifest = JSON.parse(new TextDecoder().decode(drive.at("Quarn/library.json")!.bytes)) as { items: Record<string, string> };
  expect(Object.keys(manifest.items).sort()).toEqual([...ids].sort());
  expect(drive.at("Quarn")!.parent).toBe("root");
  // The expired token never reached the Drive; the refreshed one did, with the stored refresh token.
  expect(drive.calls.some((c) => c.token === "expired")).toBe(false);
  expect(drive.calls.every((c) => c.token === "access-1")).toBe(true);
  const refresh = tokens.requests.find((r) => r.form.get("grant_type") === "refresh_token")!;
  expect(refresh.form.get("refresh_token")).toBe("refresh-1");
  const secret = await ipc<string>("read_secret", { name: "google-drive" });
  expect(JSON.parse(secret.value)).toMatchObject({ refreshToken: "refresh-1", accessToken: "access-1" });
});

test("the app's loopback answers the browser's return with the connected page and hands the page its target", async () => {
  const listened = await ipc<number>("listen_for_oauth_redirect", {});
  expect(listened.ok).toBe(true);
  const port = listened.value;
  await app.driver.executeScript(
    `window.__redirect = fetch("ipc://localhost/wait_for_oauth_redirect", { method: "POST", mode: "cors",
       headers: { "Content-Type": "application/json" }, body: JSON.stringify({ port: arguments[0] }) })
       .then(async (r) => ({ ok: r.ok, text: await r.text() }));`,
    port,
  );
  const page = await fetch(`http://127.0.0.1:${port}/?state=s&code=c`);
  expect(page.headers.get("content-length")).toBe("277");
  expect(await page.text()).toContain("You're connected. You can close this tab and go back to Quarn.");
  const answer = await inPage<{ ok: boolean; text: string }>(app.driver, "return await window.__redirect;");
  expect(answer).toEqual({ ok: true, text: JSON.stringify("/?state=s&code=c") });
  const again = await ipc<string>("wait_for_oauth_redirect", { port });
  expect(again).toEqual({ ok: false, status: 400, value: "This sign-in has already finished." });
});
