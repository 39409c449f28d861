// Item indexing in the real application: with AI on and a key for a local provider stand-in,
// a quote saved from quick capture is described and tagged by the model, and its vector is
// written beside it; a refusal parks the next saved quote, whose card shows it waiting, until a
// later success.
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, expect, test } from "vitest";
import { errorReply, responsesReply, startProviderServer, type ProviderServer } from "../test/provider-server";
import { pageLoaded, type RunningApp, startApp, waitFor } from "./app";
import { KeyringBus } from "./keyring-bus";
import { openQuickCapture, pageOnline, savedItems, useAiProvider } from "./library-pages";
import { ProbeServer } from "./probe-server";
import { screenshot } from "./screens";

const bus = new KeyringBus();
const probe = new ProbeServer();
let app: RunningApp;
let provider: ProviderServer;
let mainHandle: string;

const script = <T>(body: string, ...args: unknown[]): Promise<T> => app.driver.executeScript(body, ...args) as Promise<T>;

const quoteSaying = (text: string) => savedItems(app).find((item) => item.record.content?.quote?.text === text);
const indexRequests = () => provider.requests.filter((request) => request.path.endsWith("/responses"));

async function saveQuote(text: string): Promise<void> {
  await app.driver.switchTo().window(mainHandle);
  await openQuickCapture(app, "quote");
  await (await app.driver.findElement({ css: 'textarea[aria-label="Quote"]' })).sendKeys(text);
  await script(`document.querySelector('button[aria-label="Save quote"]').click()`);
  await app.driver.switchTo().window(mainHandle);
}

beforeAll(async () => {
  await bus.start();
  provider = await startProviderServer();
  await probe.start();
  process.env.DBUS_SESSION_BUS_ADDRESS = bus.address;
  process.env.QUARN_PROBE_URL = probe.url;
  app = await startApp();
  await pageLoaded(app);
  await useAiProvider(app, "openai", "sk-e2e-index", provider.baseUrls.openai);
  mainHandle = await app.driver.getWindowHandle();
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

test("a saved quote gets its description, three tags and its vector from the local provider", async () => {
  const answer = JSON.stringify({ description: "A quote about listening in silence.", tags: ["listening", "Quiet", "silence", "calm", "zen"] });
  provider.reply("/responses", responsesReply(answer));
  const text = "The quieter you become, the more you can hear.";
  await saveQuote(text);
  await waitFor(async () => quoteSaying(text)?.record.indexState === "indexed", "the quote to be indexed", 60000);
  const { id, record } = quoteSaying(text)!;
  expect(record.indexText).toBe("A quote about listening in silence.");
  expect(record.tags).toEqual(["listening", "Quiet", "silence"]);
  const prompt = JSON.stringify(indexRequests().at(-1)?.body);
  expect(prompt).toContain(`Quote: ${text}`);
  expect(prompt).toContain("already uses these tags: none yet.");

  await waitFor(async () => existsSync(join(app.home, "Quarn/items", id, "files/embedding.json")), "the item's vector file", 30000);
  const vector = JSON.parse(readFileSync(join(app.home, "Quarn/items", id, "files/embedding.json"), "utf8"));
  expect(vector).toMatchObject({ version: 1, model: "text-embedding-3-small" });
  const embedded = provider.requests.find((request) => request.path.endsWith("/embeddings") && JSON.stringify(request.body).includes("listening in silence"));
  expect(embedded).toBeDefined();

  await new Promise((done) => setTimeout(done, 1500));
  await screenshot(app, "item-indexing-quote.png");
});

test("a refused request parks the quote; the window's refusal mark stands until a later success", async () => {
  provider.reply("/responses", errorReply(401, { error: { message: "Incorrect API key provided." } }));
  const refused = "Simplicity is the ultimate sophistication.";
  await saveQuote(refused);
  await waitFor(async () => quoteSaying(refused)?.record.indexState === "waiting", "the refused quote to wait", 60000);
  expect(await script<string | null>(`return localStorage.getItem("quarn.ai-provider-refused")`)).toBe("1");
  // Its card in the grid wears the indexing orb.
  const parked = quoteSaying(refused)!.id;
  await waitFor(
    async () => script<boolean>(`return document.querySelector('[data-item-card="' + arguments[0] + '"] [aria-label="Waiting to be indexed"]') !== null`, parked),
    "the waiting orb on the parked quote's card",
    20000,
  );
  await screenshot(app, "item-indexing-waiting-orb.png");
  const sent = indexRequests().length;

  // A new item the user saves is tried; its success releases the mark and the parked quote.
  provider.reply(
    "/responses",
    responsesReply(JSON.stringify({ description: "A quote about doing less.", tags: ["less"] })),
    responsesReply(JSON.stringify({ description: "A quote about simplicity.", tags: ["simplicity"] })),
  );
  const next = "Less is more.";
  await saveQuote(next);
  await waitFor(async () => quoteSaying(next)?.record.indexState === "indexed", "the next quote to be indexed", 60000);
  expect(await script<string | null>(`return localStorage.getItem("quarn.ai-provider-refused")`)).toBeNull();
  expect(indexRequests().length).toBeGreaterThan(sent);
});
