import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { generateText } from "ai";
import { afterAll, beforeAll, expect, test } from "vitest";
import { createAiModels } from "../ai-models";
import { fetchWithSignal, modelsWithSignal } from "./run-signal";

// A provider that takes every request and never answers.
let silent: Server;
let origin: string;
beforeAll(async () => {
  silent = createServer(() => {});
  await new Promise<void>((done) => silent.listen(0, "127.0.0.1", done));
  origin = `http://127.0.0.1:${(silent.address() as AddressInfo).port}`;
});
afterAll(async () => {
  silent.closeAllConnections();
  await new Promise((done) => silent.close(done));
});

test("a request gets the run's signal next to its own", async () => {
  const seen: AbortSignal[] = [];
  const run = new AbortController();
  const own = new AbortController();
  const fetch = fetchWithSignal(async (_input, init) => {
    seen.push(init!.signal!);
    return new Response("ok");
  }, run.signal);
  await fetch("https://news.example/", { signal: own.signal });
  await fetch("https://news.example/");
  expect(seen.map((signal) => signal.aborted)).toEqual([false, false]);
  run.abort();
  expect(seen.map((signal) => signal.aborted)).toEqual([true, true]);
  const other = new AbortController();
  const mine = fetchWithSignal(async (_input, init) => {
    seen.push(init!.signal!);
    return new Response("ok");
  }, other.signal);
  await mine("https://news.example/", { signal: own.signal });
  own.abort();
  expect(seen.at(-1)!.aborted).toBe(true);
});

test("a model's request ends when the run's signal fires", async () => {
  const run = new AbortController();
  const models = modelsWithSignal(createAiModels({ provider: "openai", apiKey: "sk-signal" }, { fetch: globalThis.fetch, baseUrls: { openai: `${origin}/v1`, openrouter: `${origin}/api/v1` } }), run.signal);
  const asking = generateText({ ...models.model("link.classify"), prompt: "Which kind?", maxRetries: 0 });
  setTimeout(() => run.abort(), 50);
  const started = Date.now();
  await expect(asking).rejects.toThrow();
  expect(Date.now() - started).toBeLessThan(5_000);
});
