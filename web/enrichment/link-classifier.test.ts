import { afterAll, beforeAll, beforeEach, describe, expect, test } from "vitest";
import { droppedConnection, errorReply, responsesReply, startProviderServer, type ProviderServer } from "../test/provider-server";
import type { LogSink } from "../library/logger";
import { createLogger } from "../library/logger";
import { createAiModels } from "./ai-models";
import { classificationEvidence, LinkClassifier } from "./link-classifier";
import type { PageInfo } from "./page-reader";

let server: ProviderServer;
let delays: number[];
let warnings: string[];
beforeAll(async () => {
  server = await startProviderServer();
});
afterAll(() => server.close());
beforeEach(() => {
  server.reset();
  delays = [];
  warnings = [];
});

const sink: LogSink = { warn: (line) => warnings.push(line), error: (line) => warnings.push(line) };
const classifier = () =>
  new LinkClassifier(createAiModels({ provider: "openai", apiKey: "sk-test-classify" }, { fetch: globalThis.fetch, baseUrls: server.baseUrls }), {
    sleep: async (ms) => void delays.push(ms),
    random: () => 0,
    logger: createLogger("link-classifier", sink),
  });
const page: PageInfo = { url: "https://Shop.example/item/1?utm_source=x#top", title: "A kettle", structuredTypes: ["Product"] };
const answer = (kind: string, confidence: number) => responsesReply(JSON.stringify({ kind, confidence }));
const responses = () => server.requests.filter((r) => r.path.endsWith("/responses"));

describe("the decision", () => {
  test.each([
    ["product", 0.64, { linkKind: "link", itemKind: "link", confidence: 0.64, decidedBy: "model" }],
    ["product", 0.65, { linkKind: "product", itemKind: "product", confidence: 0.65, decidedBy: "model" }],
    ["website", 0.99, { linkKind: "link", itemKind: "link", confidence: 0.99, decidedBy: "model" }],
    ["recipe", 0.9, { linkKind: "recipe", itemKind: "recipe", confidence: 0.9, decidedBy: "model" }],
  ])("%s at %s", async (kind, confidence, expected) => {
    server.reply("/responses", answer(kind, confidence));
    expect(await classifier().classify(page)).toEqual({ ...expected, normalizedUrl: "https://shop.example/item/1" });
    expect(responses()).toHaveLength(1);
  });

  test("without models the link is plain at once", async () => {
    expect(await new LinkClassifier(undefined).classify(page)).toEqual({
      linkKind: "link",
      itemKind: "link",
      normalizedUrl: "https://shop.example/item/1",
      confidence: 0,
      decidedBy: "fallback",
    });
  });
});

test("the request carries the prompt with the evidence, nulls kept, and the link.classify settings", async () => {
  server.reply("/responses", answer("article", 0.9));
  await classifier().classify({ url: "https://a.example/x", structuredTypes: [] });
  const body = responses()[0].body as { model: string; input: { content: { text: string }[] }[]; text: { format: { schema: unknown } } };
  expect(body.model).toBe("gpt-5.4-nano");
  const prompt = body.input[0].content[0].text;
  expect(prompt.startsWith("Someone saved a link. Decide which single kind of content the page is, from the page evidence below.\n\n## Page evidence\n{\n  \"url\": \"https://a.example/x\",\n  \"title\": null,")).toBe(true);
  expect(prompt).toContain('"imageAlt": null');
  expect(prompt).toContain("\n\n## Kinds\n- article: ");
  expect(prompt.endsWith("lower when you are inferring from a title or address alone.")).toBe(true);
  expect(JSON.stringify(body.text.format.schema)).toContain("website");
});

test("the evidence keeps its key order", () => {
  expect(Object.keys(JSON.parse(classificationEvidence({ url: "u", image: { url: "i", alt: "A" }, structuredTypes: [] })))).toEqual([
    "url",
    "title",
    "description",
    "siteName",
    "openGraphType",
    "imageAlt",
    "structuredTypes",
  ]);
});

describe("failures", () => {
  test.each([
    ["a busy provider (429)", () => errorReply(429, { error: { message: "Rate limit reached", type: "requests" } }), { statusCode: 429 }],
    ["a failing provider (500)", () => errorReply(500, { error: { message: "Internal error" } }), { statusCode: 500 }],
    ["an overloaded provider (503)", () => errorReply(503, { error: { message: "Overloaded" } }), { statusCode: 503 }],
    ["a dropped connection", droppedConnection, { statusCode: undefined }],
  ])("%s ends the retries at once and reaches the caller", async (_name, reply, failure) => {
    server.reply("/responses", reply(), answer("book", 0.8));
    await expect(classifier().classify(page)).rejects.toMatchObject(failure);
    expect(responses()).toHaveLength(1);
    expect(delays).toEqual([]);
  });

  test("a refusal (401) on the first attempt is not retried and reaches the caller", async () => {
    server.reply("/responses", errorReply(401, { error: { message: "Incorrect API key provided" } }));
    await expect(classifier().classify(page)).rejects.toMatchObject({ statusCode: 401 });
    expect(responses()).toHaveLength(1);
  });

  test("a kind outside the list fails validation three times and the link stays plain", async () => {
    server.reply("/responses", answer("podcast", 0.9), answer("podcast", 0.9), answer("podcast", 0.9));
    expect(await classifier().classify(page)).toMatchObject({ linkKind: "link", decidedBy: "fallback", confidence: 0 });
    expect(responses()).toHaveLength(3);
    expect(warnings.join("\n")).not.toContain("sk-test-classify");
  });
});
