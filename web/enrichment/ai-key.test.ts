// The AI key in the real secret store (the test host in a D-Bus session with an unlocked
// keyring), and the AI service reading it through the real HTTP plug-in.
import { afterAll, beforeAll, beforeEach, describe, expect, test } from "vitest";
import { z } from "zod";
import { fetch as shellFetch, invoke, setShellTransport } from "../pages/shell";
import { useTestHost } from "../test/library-fixture";
import { chatReply, errorReply, startProviderServer, type ProviderServer } from "../test/provider-server";
import { isAiProviderBusy } from "./ai-errors";
import { readAiKey, removeAiKey, saveAiKey } from "./ai-key";
import { checkAiKey } from "./ai-key-check";
import { libraryAiReader, type LibraryAiSources } from "./library-ai-service";
import { askForObject } from "./structured-answer";

const keyring = useTestHost({ secretStore: true });
let server: ProviderServer;

beforeAll(async () => {
  server = await startProviderServer();
});

afterAll(async () => {
  await server?.close();
});

beforeEach(async () => {
  setShellTransport({ kind: "test-host", url: keyring.url });
  server.reset();
  await removeAiKey();
});

describe("the stored AI key", () => {
  test("a key typed with spaces around it is saved without them, as compact JSON", async () => {
    await saveAiKey("openrouter", "  sk-or-typed \n");
    await expect(invoke("read_secret", { name: "ai-key" })).resolves.toBe('{"provider":"openrouter","apiKey":"sk-or-typed"}');
    await expect(readAiKey()).resolves.toEqual({ provider: "openrouter", apiKey: "sk-or-typed" });
  });

  test("saving twice keeps the second; removing leaves no key, and removing again is no error", async () => {
    await saveAiKey("openai", "sk-first");
    await saveAiKey("openrouter", "sk-second");
    await expect(readAiKey()).resolves.toEqual({ provider: "openrouter", apiKey: "sk-second" });
    await removeAiKey();
    await expect(readAiKey()).resolves.toBeNull();
    await expect(removeAiKey()).resolves.toBeUndefined();
  });

  test.each([
    ["text that is not JSON", "sk-plain"],
    ["empty text", ""],
    ["JSON of another shape", '{"provider":"elsewhere","apiKey":"sk"}'],
  ])("a stored value holding %s reads as no key", async (_case, value) => {
    await invoke("write_secret", { name: "ai-key", value });
    await expect(readAiKey()).resolves.toBeNull();
  });

  test("a name outside the set is refused before the keyring is touched", async () => {
    await expect(invoke("read_secret", { name: "ai-token" })).rejects.toMatch(/name/);
  });
});

describe("the AI service over the secret store and the HTTP plug-in", () => {
  function pageLikeSources(enabled: () => boolean): LibraryAiSources {
    return { isEnabled: enabled, readKey: readAiKey, fetch: shellFetch, baseUrls: () => server.baseUrls };
  }

  test("switched on, the stored key reaches the provider as a Bearer token through the plug-in", async () => {
    await saveAiKey("openrouter", " sk-or-stored ");
    server.reply("/chat/completions", chatReply('{"answer":"2"}'));
    const ai = await libraryAiReader(pageLikeSources(() => true)).readAi();
    expect(ai.hasAi).toBe(true);
    const answer = await askForObject(ai.requireModelFeatures().models.model("quote.attribute"), {
      schema: z.object({ answer: z.string().describe("The answer.") }),
      prompt: "1+1?",
    });
    expect(answer).toEqual({ answer: "2" });
    expect(server.requests).toHaveLength(1);
    expect(server.requests[0].headers.authorization).toBe("Bearer sk-or-stored");
    expect(server.requests[0].body).toMatchObject({ model: "google/gemini-2.5-flash", temperature: 0, max_tokens: 2048 });
  });

  test("switched off with a key stored, nothing is sent", async () => {
    await saveAiKey("openai", "sk-stored");
    const ai = await libraryAiReader(pageLikeSources(() => false)).readAi();
    expect(ai.hasAi).toBe(false);
    await expect(ai.embedSearchText("words")).rejects.toThrow("No AI source is configured.");
    expect(server.requests).toHaveLength(0);
  });

  test("a refused connection through the plug-in counts as busy, and the key check says couldn't reach", async () => {
    await saveAiKey("openai", "sk-stored");
    const closed = { openai: "http://127.0.0.1:9/v1", openrouter: "http://127.0.0.1:9/api/v1" };
    const ai = await libraryAiReader({ ...pageLikeSources(() => true), baseUrls: () => closed }).readAi();
    const error = await askForObject(ai.requireModelFeatures().models.model("link.classify"), {
      schema: z.object({ answer: z.string() }),
      prompt: "x",
      maxRetries: 0,
    }).catch((e: unknown) => e);
    expect(isAiProviderBusy(error)).toBe(true);
    await expect(checkAiKey({ provider: "openai", apiKey: "sk" }, shellFetch, closed)).resolves.toEqual({
      isWorking: false,
      problem: "Couldn't reach OpenAI. Check your connection and try again.",
    });
  });

  test("a provider error through the plug-in keeps its status and body", async () => {
    await saveAiKey("openai", "sk-stored");
    server.reply("/responses", errorReply(429, { error: { message: "Quota", type: "insufficient_quota" } }));
    await expect(checkAiKey({ provider: "openai", apiKey: "sk" }, shellFetch, server.baseUrls)).resolves.toEqual({
      isWorking: false,
      problem: "OpenAI says this key has no credit left or is over its limit.",
    });
    expect(server.requests).toHaveLength(1);
  });
});
