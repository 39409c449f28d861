import { createServer } from "node:net";
import { NoObjectGeneratedError } from "ai";
import { afterAll, beforeAll, beforeEach, describe, expect, test } from "vitest";
import { z } from "zod";
import {
  chatReply,
  embeddingReply,
  errorReply,
  responsesReply,
  startProviderServer,
  type ProviderServer,
} from "../test/provider-server";
import { aiClientFetch } from "./ai-fetch";
import { isAiProviderBusy, isAiProviderFailure } from "./ai-errors";
import type { AiProvider, AiProviderKey } from "./ai-key";
import { checkAiKey, KEY_CHECK_PROMPT } from "./ai-key-check";
import { createAiModels, EMBEDDING_SHAPE_MESSAGE } from "./ai-models";
import { AI_TASK_IDS, type AiTaskId } from "./ai-tasks";
import { libraryAiReader, NO_AI_SOURCE_MESSAGE, type LibraryAiSources } from "./library-ai-service";
import { askForObject } from "./structured-answer";

let server: ProviderServer;
let closedPortBase: string;

beforeAll(async () => {
  server = await startProviderServer();
  // A port that was just free and now has no listener: the connection is refused.
  const probe = createServer();
  await new Promise<void>((done) => probe.listen(0, "127.0.0.1", done));
  const address = probe.address();
  await new Promise((done) => probe.close(done));
  closedPortBase = `http://127.0.0.1:${typeof address === "object" && address ? address.port : 1}`;
});

afterAll(async () => {
  await server?.close();
});

beforeEach(() => server.reset());

const keyOf = (provider: AiProvider): AiProviderKey => ({ provider, apiKey: `sk-${provider}-test` });

function modelsFor(provider: AiProvider, baseUrls = server.baseUrls) {
  return createAiModels(keyOf(provider), { fetch: globalThis.fetch, baseUrls });
}

const answerSchema = z.object({
  kind: z.enum(["article", "website"]).describe("What the page is."),
  confidence: z.number().describe("How sure the answer is, from 0 to 1."),
});

const validAnswer = '{"kind":"article","confidence":0.9}';

function replyFor(provider: AiProvider, text: string) {
  return provider === "openai" ? responsesReply(text) : chatReply(text);
}

function endpointOf(provider: AiProvider): string {
  return provider === "openai" ? "/responses" : "/chat/completions";
}

// The task table as the provider receives it. OpenAI's tabled models are reasoning models,
// for which the client leaves the temperature out (the API refuses it there).
const requestTable: [AiTaskId, string, number, number, boolean][] = [
  ["link.classify", "gpt-5.4-nano", 0, 512, false],
  ["content.extract", "gpt-5.4-mini", 0.1, 8_192, false],
  ["recipe.read", "gpt-5.4-mini", 0, 12_000, false],
  ["recipe.complete", "gpt-5.4-mini", 0.2, 24_000, true],
  ["item.index", "gpt-6-luna", 0.2, 12_000, false],
  ["collection.suggest", "gpt-5.4-mini", 0.2, 4_096, false],
  ["quote.attribute", "gpt-5.4-mini", 0, 2_048, false],
];

describe("structured answers", () => {
  test("the table covers every task", () => {
    expect(requestTable.map(([task]) => task)).toEqual([...AI_TASK_IDS]);
  });

  test.each(requestTable)(
    "OpenAI %s goes to the Responses API as %s with its limit and JSON Schema",
    async (task, model, _temperature, maxTokens, reasoning) => {
      server.reply("/responses", responsesReply(validAnswer));
      const answer = await askForObject(modelsFor("openai").model(task), { schema: answerSchema, prompt: "Classify." });
      expect(answer).toEqual({ kind: "article", confidence: 0.9 });
      const [request] = server.requests;
      expect(request.path).toBe("/v1/responses");
      expect(request.headers.authorization).toBe("Bearer sk-openai-test");
      const body = request.body as Record<string, any>;
      expect(body.model).toBe(model);
      expect(body.max_output_tokens).toBe(maxTokens);
      expect(body).not.toHaveProperty("temperature");
      if (reasoning) expect(body.reasoning).toEqual({ effort: "high" });
      else expect(body).not.toHaveProperty("reasoning");
      expect(body.text.format.type).toBe("json_schema");
      expect(body.text.format.schema.properties).toEqual({
        kind: { type: "string", enum: ["article", "website"], description: "What the page is." },
        confidence: { type: "number", description: "How sure the answer is, from 0 to 1." },
      });
    },
  );

  test.each(requestTable)(
    "OpenRouter %s goes to chat completions with the table's temperature and limit",
    async (task, _model, temperature, maxTokens, reasoning) => {
      server.reply("/chat/completions", chatReply(validAnswer));
      await askForObject(modelsFor("openrouter").model(task), { schema: answerSchema, prompt: "Classify." });
      const [request] = server.requests;
      expect(request.path).toBe("/api/v1/chat/completions");
      expect(request.headers.authorization).toBe("Bearer sk-openrouter-test");
      const body = request.body as Record<string, any>;
      expect(body.model).toBe("google/gemini-2.5-flash");
      expect(body.temperature).toBe(temperature);
      expect(body.max_tokens).toBe(maxTokens);
      if (reasoning) expect(body.reasoning).toEqual({ effort: "high" });
      else expect(body).not.toHaveProperty("reasoning");
      expect(body.response_format.type).toBe("json_schema");
      expect(body.response_format.json_schema.schema.properties.kind.description).toBe("What the page is.");
      expect(body.messages).toEqual([{ role: "user", content: "Classify." }]);
    },
  );

  test.each<[AiProvider, string]>([
    ["openai", "not json"],
    ["openrouter", '{"kind":"video","confidence":1}'],
  ])("a %s answer that is no JSON or fails the schema gives the no-object error with its text", async (provider, text) => {
    server.reply(endpointOf(provider), replyFor(provider, text));
    const error = await askForObject(modelsFor(provider).model("link.classify"), {
      schema: answerSchema,
      prompt: "Classify.",
    }).catch((e: unknown) => e);
    expect(NoObjectGeneratedError.isInstance(error)).toBe(true);
    expect((error as NoObjectGeneratedError).text).toBe(text);
    expect((error as NoObjectGeneratedError).cause).toBeInstanceOf(Error);
    expect(server.requests).toHaveLength(1);
  });
});

describe("provider errors", () => {
  const quota = { error: { message: "You exceeded your current quota.", type: "insufficient_quota" } };
  const plain = { error: { message: "Slow down." } };

  // status (null: a refused connection), body, failure, busy
  test.each<[string, number | null, unknown, boolean, boolean]>([
    ["429 with a quota body", 429, quota, true, false],
    ["429 about billing", 429, { error: { message: "Check your Billing details." } }, true, false],
    ["429 without credits", 429, { error: { message: "Not enough credits" } }, true, false],
    ["429", 429, plain, true, true],
    ["503", 503, plain, true, true],
    ["408", 408, plain, true, true],
    ["409", 409, plain, true, true],
    ["500", 500, plain, true, true],
    ["a refused connection", null, null, true, true],
    ["401", 401, { error: { message: "Incorrect API key." } }, true, false],
    ["400", 400, { error: { message: "Bad schema." } }, true, false],
  ])("%s: failure %s, busy %s", async (_case, status, body, failure, busy) => {
    for (const provider of ["openai", "openrouter"] as const) {
      server.reset();
      const baseUrls = status === null ? { openai: closedPortBase, openrouter: closedPortBase } : server.baseUrls;
      if (status !== null) server.reply(endpointOf(provider), errorReply(status, body));
      const error = await askForObject(modelsFor(provider, baseUrls).model("link.classify"), {
        schema: answerSchema,
        prompt: "Classify.",
        maxRetries: 0,
      }).catch((e: unknown) => e);
      expect([provider, isAiProviderFailure(error)]).toEqual([provider, failure]);
      expect([provider, isAiProviderBusy(error)]).toEqual([provider, busy]);
    }
  });

  test("the client retries twice by default, and its retry error is judged by the last error", async () => {
    const busyReply = errorReply(503, { error: { message: "Overloaded." } }, { "retry-after-ms": "1" });
    const quotaReply = errorReply(429, quota, { "retry-after-ms": "1" });
    server.reply("/responses", busyReply, busyReply, quotaReply);
    const error = await askForObject(modelsFor("openai").model("item.index"), { schema: answerSchema, prompt: "x" }).catch(
      (e: unknown) => e,
    );
    expect(server.requests).toHaveLength(3);
    expect((error as Error).name).toBe("AI_RetryError");
    expect(isAiProviderFailure(error)).toBe(true);
    expect(isAiProviderBusy(error)).toBe(false);
  });

  test.each<AiProvider>(["openai", "openrouter"])("a %s success whose body the client cannot read is neither", async (provider) => {
    server.reply(endpointOf(provider), { json: { unexpected: true } });
    const error = await askForObject(modelsFor(provider).model("link.classify"), {
      schema: answerSchema,
      prompt: "Classify.",
      maxRetries: 0,
    }).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(Error);
    expect(isAiProviderFailure(error)).toBe(false);
    expect(isAiProviderBusy(error)).toBe(false);
  });

  test("errors that are not the provider's are neither", () => {
    for (const error of [new Error("No AI source is configured."), new DOMException("x", "AbortError"), "text"]) {
      expect(isAiProviderFailure(error)).toBe(false);
      expect(isAiProviderBusy(error)).toBe(false);
    }
  });
});

describe("the AI client's fetch", () => {
  test("a shell fetch failure becomes the retryable connection failure the client knows", async () => {
    const sendingFailed = new TypeError("error sending request for url (http://127.0.0.1:1/v1/responses)");
    const fetch = aiClientFetch(async () => {
      throw sendingFailed;
    });
    const error = await fetch("http://127.0.0.1:1/v1/responses").catch((e: unknown) => e);
    expect(error).toBeInstanceOf(TypeError);
    expect((error as TypeError).message).toBe("fetch failed");
    expect((error as TypeError).cause).toBe(sendingFailed);

    const models = createAiModels(keyOf("openai"), { fetch: async () => Promise.reject(sendingFailed), baseUrls: server.baseUrls });
    const askError = await askForObject(models.model("link.classify"), { schema: answerSchema, prompt: "x", maxRetries: 0 }).catch(
      (e: unknown) => e,
    );
    expect(isAiProviderBusy(askError)).toBe(true);
  });

  test("an aborted request rejects as an AbortError, whatever the shell fetch threw", async () => {
    const controller = new AbortController();
    const fetch = aiClientFetch(
      (_input, init) =>
        new Promise((_resolve, reject) => {
          init?.signal?.addEventListener("abort", () => reject(new Error("timed out inside")));
        }),
    );
    const pending = fetch("http://127.0.0.1:1/", { signal: controller.signal });
    controller.abort(new Error("The run's time limit passed."));
    const error = await pending.catch((e: unknown) => e);
    expect((error as DOMException).name).toBe("AbortError");
    await expect(fetch("http://127.0.0.1:1/", { signal: controller.signal })).rejects.toMatchObject({ name: "AbortError" });
  });
});

describe("embeddings", () => {
  const sources = (provider: AiProvider): LibraryAiSources => ({
    isEnabled: () => true,
    readKey: async () => keyOf(provider),
    fetch: globalThis.fetch,
    baseUrls: () => server.baseUrls,
  });

  test.each<[AiProvider, string, string, Record<string, unknown>]>([
    ["openai", "/v1/embeddings", "text-embedding-3-small", { dimensions: 512 }],
    ["openrouter", "/api/v1/embeddings", "openai/text-embedding-3-small", { dimensions: 512 }],
  ])("%s: 512 values come back; a 20,000-character text arrives cut to 16,000", async (provider, path, model, extra) => {
    const ai = await libraryAiReader(sources(provider)).readAi();
    expect(ai.embeddingModel).toBe("text-embedding-3-small");
    const vector = await ai.embedSearchText("é".repeat(20_000));
    expect(vector).toHaveLength(512);
    const [request] = server.requests;
    expect(request.path).toBe(path);
    expect(request.body).toMatchObject({ model, input: ["é".repeat(16_000)], ...extra });
    // The models' own call cuts the same way, for the jobs that embed item texts.
    await ai.requireModelFeatures().models.embed("x".repeat(20_000));
    expect((server.requests[1].body as { input: string[] }).input[0]).toHaveLength(16_000);
  });

  test.each<[string, (number | string)[]]>([
    ["511 values", Array.from({ length: 511 }, () => 0.5)],
    ["513 values", Array.from({ length: 513 }, () => 0.5)],
    ["a value past the number range", [...Array.from({ length: 511 }, () => 0.5), "1e400"]],
  ])("an answer of %s fails with the 512-values message", async (_case, values) => {
    for (const provider of ["openai", "openrouter"] as const) {
      server.reply("/embeddings", embeddingReply(values));
      const ai = await libraryAiReader(sources(provider)).readAi();
      const error = await ai.embedSearchText("words").catch((e: unknown) => e);
      expect((error as Error).message).toBe(EMBEDDING_SHAPE_MESSAGE);
      expect(isAiProviderFailure(error)).toBe(false);
    }
  });
});

describe("the service and its switch", () => {
  function countingSources(enabled: boolean, key: AiProviderKey | null) {
    const reads = { key: 0 };
    const sources: LibraryAiSources = {
      isEnabled: () => enabled,
      readKey: async () => {
        reads.key += 1;
        return key;
      },
      fetch: globalThis.fetch,
      baseUrls: () => server.baseUrls,
    };
    return { sources, reads };
  }

  test("switched off with a key stored: no AI, and nothing reaches the provider", async () => {
    const { sources, reads } = countingSources(false, keyOf("openai"));
    const ai = await libraryAiReader(sources).readAi();
    expect(ai.hasAi).toBe(false);
    expect(reads.key).toBe(0);
    await expect(ai.embedSearchText("words")).rejects.toThrow(NO_AI_SOURCE_MESSAGE);
    expect(() => ai.requireModelFeatures()).toThrow(NO_AI_SOURCE_MESSAGE);
    expect(server.requests).toHaveLength(0);
  });

  test("switched on without a key: no AI", async () => {
    const { sources } = countingSources(true, null);
    const ai = await libraryAiReader(sources).readAi();
    expect(ai.hasAi).toBe(false);
    expect(ai.modelFeatures).toBeUndefined();
  });

  test("concurrent readers share one build until a reload", async () => {
    const { sources, reads } = countingSources(true, keyOf("openrouter"));
    const reader = libraryAiReader(sources);
    const [first, second] = await Promise.all([reader.readAi(), reader.readAi()]);
    expect(first).toBe(second);
    expect(first.hasAi).toBe(true);
    expect(first.requireModelFeatures().models.provider).toBe("openrouter");
    expect(await reader.readAi()).toBe(first);
    expect(reads.key).toBe(1);
    reader.reload();
    const third = await reader.readAi();
    expect(third).not.toBe(first);
    expect(reads.key).toBe(2);
  });

  test("a build that fails is forgotten, so the next reader tries again", async () => {
    let fail = true;
    const reader = libraryAiReader({
      isEnabled: () => true,
      readKey: async () => {
        if (fail) throw "Couldn't unlock Quarn's saved details. Try again.";
        return keyOf("openai");
      },
      fetch: globalThis.fetch,
      baseUrls: () => server.baseUrls,
    });
    await expect(reader.readAi()).rejects.toBe("Couldn't unlock Quarn's saved details. Try again.");
    fail = false;
    await expect(reader.readAi()).resolves.toMatchObject({ hasAi: true });
  });
});

describe("checkAiKey", () => {
  test.each<[AiProvider, number, string]>([
    ["openai", 401, "OpenAI didn't accept this key. Check it and paste it again."],
    ["openrouter", 401, "OpenRouter didn't accept this key. Check it and paste it again."],
    ["openrouter", 403, "OpenRouter didn't accept this key. Check it and paste it again."],
    ["openai", 402, "OpenAI says this key has no credit left or is over its limit."],
    ["openrouter", 429, "OpenRouter says this key has no credit left or is over its limit."],
    ["openai", 503, "OpenAI couldn't answer: Overloaded."],
  ])("%s answering %s: one request and its sentence", async (provider, status, problem) => {
    server.reply(endpointOf(provider), errorReply(status, { error: { message: "Overloaded." } }));
    await expect(checkAiKey(keyOf(provider), globalThis.fetch, server.baseUrls)).resolves.toEqual({
      isWorking: false,
      problem,
    });
    expect(server.requests).toHaveLength(1);
  });

  test.each<AiProvider>(["openai", "openrouter"])("%s: any answer means the key works", async (provider) => {
    server.reply(endpointOf(provider), replyFor(provider, "2"));
    await expect(checkAiKey(keyOf(provider), globalThis.fetch, server.baseUrls)).resolves.toEqual({ isWorking: true });
    const body = server.requests[0].body as Record<string, any>;
    expect(body.model).toBe(provider === "openai" ? "gpt-5.4-nano" : "google/gemini-2.5-flash");
    expect(body[provider === "openai" ? "max_output_tokens" : "max_tokens"]).toBe(16);
    expect(JSON.stringify(body)).toContain(KEY_CHECK_PROMPT);
  });

  test("a refused connection: couldn't reach, after one try", async () => {
    await expect(
      checkAiKey(keyOf("openrouter"), globalThis.fetch, { openai: closedPortBase, openrouter: closedPortBase }),
    ).resolves.toEqual({
      isWorking: false,
      problem: "Couldn't reach OpenRouter. Check your connection and try again.",
    });
  });
});
