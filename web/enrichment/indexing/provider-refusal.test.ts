// The refusal mark and the ways it clears: a window starting, a key that checks out, and
// storage that cannot be written still parking the page.
import { afterAll, afterEach, beforeAll, expect, test, vi } from "vitest";
import { errorReply, startProviderServer, type ProviderServer } from "../../test/provider-server";
import { checkAiKey } from "../ai-key-check";
import { memoryStorage } from "./job-fixture";
import { pageIndexingBodies } from "./page-indexing";
import { PROVIDER_REFUSED_KEY, providerRefusal } from "./provider-refusal";

let provider: ProviderServer;
beforeAll(async () => {
  provider = await startProviderServer();
});
afterAll(() => provider.close());
afterEach(() => vi.unstubAllGlobals());

test("the mark is shared through the window storage and cleared when a window starts its jobs", () => {
  const storage = memoryStorage();
  vi.stubGlobal("localStorage", storage);
  providerRefusal().park();
  expect(storage.getItem(PROVIDER_REFUSED_KEY)).toBe("1");
  expect(providerRefusal().isParked()).toBe(true);

  const bodies = pageIndexingBodies();
  expect(Object.keys(bodies)).toEqual(["index-item", "embed-item"]);
  expect(providerRefusal().isParked()).toBe(false);
});

test("a key that checks out clears the mark; a refused one leaves it", async () => {
  const storage = memoryStorage();
  vi.stubGlobal("localStorage", storage);
  providerRefusal().park();
  provider.reply("/responses", errorReply(401, { error: { message: "Incorrect API key provided." } }));
  const refused = await checkAiKey({ provider: "openai", apiKey: "sk-bad" }, globalThis.fetch, provider.baseUrls);
  expect(refused.isWorking).toBe(false);
  expect(providerRefusal().isParked()).toBe(true);

  const working = await checkAiKey({ provider: "openai", apiKey: "sk-good" }, globalThis.fetch, provider.baseUrls);
  expect(working).toEqual({ isWorking: true });
  expect(providerRefusal().isParked()).toBe(false);
});

test("storage that cannot be read or written still parks this page", () => {
  const broken = () => {
    throw new Error("denied");
  };
  const refusal = providerRefusal(broken);
  refusal.park();
  expect(refusal.isParked()).toBe(true);
  refusal.clear();
  expect(refusal.isParked()).toBe(false);
});
