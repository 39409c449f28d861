import { afterAll, beforeAll, beforeEach, describe, expect, test, vi } from "vitest";
import { errorReply, responsesReply, startProviderServer, type ProviderServer } from "../../test/provider-server";
import { installDomParser } from "../../test/html-dom";
import { createAiModels } from "../ai-models";
import { libraryAiServiceOf, NO_AI_SOURCE_MESSAGE } from "../library-ai-service";
import { QuoteAttributor, selectionEvidenceText, type QuoteSelection } from "./quote-attributor";
import { quotesForSelection } from "./selection-quotes";

installDomParser();
let server: ProviderServer;
beforeAll(async () => {
  server = await startProviderServer();
});
afterAll(() => server.close());
beforeEach(() => server.reset());

const models = () => createAiModels({ provider: "openai", apiKey: "sk-test-quotes" }, { fetch: globalThis.fetch, baseUrls: server.baseUrls });
const responses = () => server.requests.filter((r) => r.path.endsWith("/responses"));
type SentBody = { model: string; input: { content: { text: string }[] }[]; text: { format: { schema: { properties: Record<string, unknown> } } } };
const promptOf = (index = 0) => (responses()[index].body as SentBody).input[0].content[0].text;
const answer = (quotes: unknown[]) => responsesReply(JSON.stringify({ quotes }));

const listPage: QuoteSelection = {
  text: "1. “Stay hungry.” — Ines Varga\n2. “Measure twice.” — Old carpenters\n3. “Less, but better.” — Tomas Reed",
  page: {
    url: "https://quotes.example/list",
    title: "Sent title",
    html: "<html><head><title>Ten sayings | Quotes Example</title><script>document.title='ran'</script></head><body><main><ol><li>Stay hungry. — Ines Varga</li></ol></main></body></html>",
  },
};

describe("attribution", () => {
  test("three list entries with their own credits come back as three quotations in order, nulls left out", async () => {
    server.reply(
      "/responses",
      answer([
        { text: "Stay hungry.", by: "Ines Varga", work: null, language: "en", translation: null },
        { text: "Measure twice.", by: null, work: null, language: "en", translation: null },
        { text: "Less, but better.", by: "Tomas Reed", work: "Notes on design", language: "en", translation: null },
      ]),
    );
    const quotes = await new QuoteAttributor(models()).attribute(listPage);
    expect(quotes).toEqual([
      { text: "Stay hungry.", by: "Ines Varga", language: "en" },
      { text: "Measure twice.", language: "en" },
      { text: "Less, but better.", by: "Tomas Reed", work: "Notes on design", language: "en" },
    ]);
    const body = responses()[0].body as SentBody;
    expect(body.model).toBe("gpt-5.4-mini");
    expect(Object.keys(body.text.format.schema.properties)).toEqual(["quotes"]);
    const prompt = promptOf();
    expect(prompt.startsWith("Someone selected these words on a web page to keep as a quote.")).toBe(true);
    expect(prompt).toContain(`## The selected words\n${listPage.text}\n\n## Page evidence\nMetadata:\n`);
    expect(prompt).toContain("- A wrong name is worse than none. Return null for by, work or translation when the page doesn't make them clear.");
    // The saved page's own title wins over the one the extension sent; its script never runs.
    expect(prompt).toContain('"title":"Ten sayings | Quotes Example"');
    expect(prompt).not.toContain("<script");
  });

  test("a quotation with marks and a trailing credit keeps only its words from the answer", async () => {
    const selection: QuoteSelection = { text: "“The map is not the territory.” — Alfred K.", page: { url: "https://a.example/", html: "<p>x</p>" } };
    server.reply("/responses", answer([{ text: "The map is not the territory.", by: "Alfred K.", work: null, language: "en", translation: null }]));
    expect(await new QuoteAttributor(models()).attribute(selection)).toEqual([{ text: "The map is not the territory.", by: "Alfred K.", language: "en" }]);
    expect(promptOf()).toContain("Leave out what surrounds them in it: quotation marks, a list number, and the credit");
  });

  test("a page without a title tag uses the title the extension sent, white space collapsed", () => {
    const text = selectionEvidenceText({ text: "x", page: { url: "https://a.example/", title: "  A   sent\n title ", html: "<p>No head here</p>" } });
    expect(text).toContain('"title":"A sent title"');
  });

  test("without AI the service fails with the no-source message", async () => {
    await expect(libraryAiServiceOf(null).attributeQuotes(listPage)).rejects.toThrow(NO_AI_SOURCE_MESSAGE);
  });
});

describe("the saved selection's quotes", () => {
  const withAi = () => libraryAiServiceOf(models());

  test("credited quotations replace the selected words", async () => {
    server.reply("/responses", answer([{ text: "Stay hungry.", by: "Ines Varga", work: null, language: "en", translation: null }]));
    const refused = vi.fn();
    expect(await quotesForSelection(listPage, { ai: withAi(), onProviderRefusal: refused, log: () => {} })).toEqual([{ text: "Stay hungry.", by: "Ines Varga", language: "en" }]);
    expect(refused).not.toHaveBeenCalled();
  });

  test("an empty quotes list fails validation and the words are kept as one quote without credit", async () => {
    server.reply("/responses", answer([]), answer([]), answer([]));
    const refused = vi.fn();
    const logged: string[] = [];
    const quotes = await quotesForSelection(listPage, { ai: withAi(), onProviderRefusal: refused, log: (message) => logged.push(message) });
    expect(quotes).toEqual([{ text: listPage.text }]);
    expect(refused).not.toHaveBeenCalled();
    expect(logged).toEqual(["❌ The quote couldn't be credited."]);
  });

  test("a refused key keeps the words and pauses link improvements", async () => {
    server.reply("/responses", errorReply(401, { error: { message: "Incorrect API key provided" } }));
    const refused = vi.fn();
    expect(await quotesForSelection(listPage, { ai: withAi(), onProviderRefusal: refused, log: () => {} })).toEqual([{ text: listPage.text }]);
    expect(refused).toHaveBeenCalledTimes(1);
  });

  test("a busy provider keeps the words but is not a refusal", async () => {
    const busy = errorReply(429, { error: { message: "Rate limit reached", type: "requests" } });
    server.reply("/responses", busy, busy, busy);
    const refused = vi.fn();
    expect(await quotesForSelection(listPage, { ai: withAi(), onProviderRefusal: refused, log: () => {} })).toEqual([{ text: listPage.text }]);
    expect(refused).not.toHaveBeenCalled();
  });

  test("without AI the model is not asked", async () => {
    const quotes = await quotesForSelection(listPage, { ai: libraryAiServiceOf(null), onProviderRefusal: () => {} });
    expect(quotes).toEqual([{ text: listPage.text }]);
    expect(server.requests).toHaveLength(0);
  });
});
