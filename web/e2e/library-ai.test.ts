// The AI switch and the stored key as a user meets them in the real application: with a key
// in the desktop's password store but AI switched off, searching sends nothing to the
// provider; once the switch is on and the settings window announces "library-ai", the main
// window builds its AI service again and the search asks the provider (a stand-in on
// 127.0.0.1) for the words' embedding through the HTTP plug-in, with the stored key.
import { afterAll, beforeAll, expect, test } from "vitest";
import { startProviderServer, type ProviderServer } from "../test/provider-server";
import { ipcFromPage, pageLoaded, type RunningApp, startApp, waitFor } from "./app";
import { KeyringBus } from "./keyring-bus";
import { pageOnline, useAiProvider } from "./library-pages";
import { ProbeServer } from "./probe-server";

const bus = new KeyringBus();
const probe = new ProbeServer();
let app: RunningApp;
let provider: ProviderServer;

const embeddingRequests = () => provider.requests.filter((request) => request.path.endsWith("/embeddings"));

const ipc = (command: string, body: unknown) => ipcFromPage(app, command, body);

// The tray's "search" opens the field; the words are typed into it.
async function searchFor(words: string): Promise<void> {
  await ipc("shell:event.emit_to", { target: "main", event: "tray://action", payload: "search" });
  await waitFor(async () => (await app.driver.executeScript("return document.activeElement && document.activeElement.tagName")) === "INPUT", "the search field");
  await app.driver.executeScript("document.activeElement.select()");
  await app.driver.switchTo().activeElement().sendKeys(words);
}

beforeAll(async () => {
  await bus.start();
  provider = await startProviderServer();
  await probe.start();
  process.env.DBUS_SESSION_BUS_ADDRESS = bus.address;
  process.env.QUARN_PROBE_URL = probe.url;
  app = await startApp();
  await pageLoaded(app);
  await useAiProvider(app, "openrouter", "sk-or-e2e", provider.baseUrls.openrouter, false);
  await pageOnline(app);
}, 120000);

afterAll(async () => {
  await app?.stop();
  await provider?.close();
  await probe.stop();
  bus.stop();
  delete process.env.DBUS_SESSION_BUS_ADDRESS;
  delete process.env.QUARN_PROBE_URL;
});

test("with AI switched off and a key stored, a search sends nothing to the provider", async () => {
  await searchFor("green tea");
  await waitFor(async () => (await app.driver.executeScript("return document.activeElement.value")) === "green tea", "the words");
  await new Promise((done) => setTimeout(done, 2000));
  expect(provider.requests).toEqual([]);
});

test('switched on and announced with "library-ai", the search asks for the words\' embedding with the stored key', async () => {
  await app.driver.executeScript('localStorage.setItem("quarn.library-ai-enabled", "true");');
  await ipc("shell:event.emit_to", { target: "main", event: "settings://change", payload: { type: "library-ai" } });
  // The words already in the field are searched by meaning with the service built again.
  await waitFor(async () => embeddingRequests().length > 0, "the embedding request", 15000);
  const [request] = embeddingRequests();
  expect(request.path).toBe("/api/v1/embeddings");
  expect(request.headers.authorization).toBe("Bearer sk-or-e2e");
  expect(request.body).toMatchObject({ model: "openai/text-embedding-3-small", dimensions: 512, input: ["green tea"] });
  await searchFor("oolong");
  await waitFor(async () => embeddingRequests().some((r) => JSON.stringify(r.body).includes('"oolong"')), "the new words' request", 15000);
  expect(provider.requests.every((r) => r.path === "/api/v1/embeddings")).toBe(true);
});
