// Indexing one item against a stand-in provider and a page server on 127.0.0.1.
import { afterAll, beforeAll, beforeEach, expect, test } from "vitest";
import type { ItemContent } from "../../library/record/item-content";
import { installDomParser } from "../../test/html-dom";
import { html, picture, startPageServer, type PageServer } from "../../test/page-server";
import { responsesReply, startProviderServer, type ProviderServer } from "../../test/provider-server";
import { isAiProviderBusy, isAiProviderFailure } from "../ai-errors";
import type { FetchFunction } from "../ai-fetch";
import { createAiModels } from "../ai-models";
import { WITH_ATTACHMENT_NOTE, WITHOUT_ATTACHMENT_NOTE } from "./index-prompt";
import type { EvidenceRecord } from "./item-evidence";
import { ItemIndexer, NOTHING_TO_INDEX, pageBodyText, type ItemIndexerOptions } from "./item-indexer";

installDomParser();

let provider: ProviderServer;
let pages: PageServer;
beforeAll(async () => {
  [provider, pages] = await Promise.all([startProviderServer(), startPageServer()]);
});
afterAll(() => Promise.all([provider.close(), pages.close()]));
beforeEach(() => provider.reset());

const PNG = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 1, 2, 3]);

function indexer(options: Partial<ItemIndexerOptions> = {}, fetch: FetchFunction = globalThis.fetch): ItemIndexer {
  return new ItemIndexer({
    models: createAiModels({ provider: "openai", apiKey: "sk-index-test" }, { fetch, baseUrls: provider.baseUrls }),
    fetch: globalThis.fetch,
    readPageHtml: async (url) => {
      const response = await fetch(url);
      if (!response.ok) throw new Error(`HTTP ${response.status}`);
      return response.text();
    },
    readReadme: async () => undefined,
    prepareForModel: async (bytes, mediaType) => ({ bytes, mediaType: mediaType ?? "image/png", width: 1, height: 1 }),
    ...options,
  });
}

const answer = (description: string, tags: string[]) => responsesReply(JSON.stringify({ description, tags }));
const quote: EvidenceRecord = { title: "Words", note: "", content: { kind: "quote", quote: { text: "Less is more." } } };
const noFile = async (): Promise<Uint8Array> => {
  throw new Error("no file");
};

function sentPrompt(): string {
  const body = provider.requests.at(-1)?.body as { input: { content: { type: string; text?: string }[] }[] };
  return body.input[0].content.find((part) => part.type === "input_text")?.text ?? "";
}

function sentImages(): unknown[] {
  const body = provider.requests.at(-1)?.body as { input: { content: { type: string }[] }[] };
  return body.input[0].content.filter((part) => part.type === "input_image");
}

test("five answered tags give the first three; the prompt shows the first 300 tag names and asks for 3", async () => {
  provider.reply("/responses", answer("A quote about restraint.", ["quotes", "design", "minimalism", "words", "life"]));
  const names = Array.from({ length: 301 }, (_, i) => `tag ${i}`);
  const result = await indexer().indexItem(quote, noFile, names);
  expect(result).toEqual({ indexText: "A quote about restraint.", tags: ["quotes", "design", "minimalism"] });
  const prompt = sentPrompt();
  expect(prompt).toContain(`This person already uses these tags: ${names.slice(0, 300).join(", ")}. Use one of them`);
  expect(prompt).not.toContain("tag 300");
  expect(prompt).toContain("Exactly 3 tags");
  expect(prompt).toContain("## The item\n\nKind: Quote\nTitle: Words\nQuote: Less is more.\n\n" + WITHOUT_ATTACHMENT_NOTE);
  expect(sentImages()).toEqual([]);
  const body = provider.requests.at(-1)?.body as { model: string; text?: { format?: { type?: string } } };
  expect(body.model).toBe("gpt-6-luna");
  expect(body.text?.format?.type).toBe("json_schema");
});

test("a library without tags says none yet", async () => {
  provider.reply("/responses", answer("A quote.", ["quotes"]));
  await indexer().indexItem(quote, noFile, []);
  expect(sentPrompt()).toContain("This person already uses these tags: none yet.");
});

test("an item with nothing to read is refused before any request", async () => {
  const note: EvidenceRecord = { title: "N", note: "", content: { kind: "note", note: { text: "Milk" } } };
  await expect(indexer().indexItem(note, noFile, [])).rejects.toThrow(NOTHING_TO_INDEX);
  expect(provider.requests).toEqual([]);
});

test("a link whose page and picture fail is indexed from its fields, the picture passed by its address", async () => {
  pages.route("/gone", html("Gone", 500));
  const link: ItemContent = { kind: "link", url: `${pages.origin}/gone`, siteName: "Site", image: `${pages.origin}/missing.png` };
  provider.reply("/responses", answer("A link.", ["link"]));
  await indexer().indexItem({ title: "L", note: "", content: link }, noFile, []);
  const prompt = sentPrompt();
  expect(prompt).not.toContain("Page text:");
  expect(prompt).toContain(WITH_ATTACHMENT_NOTE);
  expect(JSON.stringify(sentImages())).toContain(`${pages.origin}/missing.png`);
});

test("a page's text without scripts, navigation or footer, and a README, follow the item's lines", async () => {
  pages.route(
    "/article",
    html("<html><head><style>p{}</style></head><body><nav>Menu</nav><h1>Slow  coffee</h1>\n<script>x()</script><p>Brew\n it.</p><footer>©</footer></body></html>"),
  );
  pages.route("/cover.png", picture(PNG));
  const link: ItemContent = { kind: "link", url: `${pages.origin}/article`, image: `${pages.origin}/cover.png` };
  provider.reply("/responses", answer("Coffee.", ["coffee"]));
  await indexer().indexItem({ title: "C", note: "", content: link }, noFile, []);
  expect(sentPrompt()).toContain(`Address: ${pages.origin}/article\n\nPage text: Slow coffee Brew it.\n\n${WITH_ATTACHMENT_NOTE}`);
  // The downloaded picture goes as bytes, not by its address.
  expect(JSON.stringify(sentImages())).not.toContain("/cover.png");
  expect(sentImages()).toHaveLength(1);

  const repository: ItemContent = { kind: "github", subtype: "repository", repository: { owner: "ada", repository: "lamp" } };
  provider.reply("/responses", answer("A lamp.", ["lamp"]));
  await indexer({ readReadme: async (owner, name) => `# ${owner}/${name}\n` + "r".repeat(13_000) }).indexItem(
    { title: "R", note: "", content: repository },
    noFile,
    [],
  );
  const prompt = sentPrompt();
  expect(prompt).toContain("\n\nREADME: # ada/lamp\nrrr");
  expect(prompt.match(/r+/g)?.some((run) => run.length === 12_000 - "# ada/lamp\n".length)).toBe(true);
});

test("the item's picture file wins over its web picture", async () => {
  const image: EvidenceRecord = { title: "P", note: "", content: { kind: "image", src: "files/p.png", alt: "" } };
  provider.reply("/responses", answer("A picture.", ["picture"]));
  const read: string[] = [];
  await indexer().indexItem(image, async (path) => (read.push(path), PNG), []);
  expect(read).toEqual(["files/p.png"]);
  expect(sentImages()).toHaveLength(1);
  expect(sentPrompt()).toContain(WITH_ATTACHMENT_NOTE);
});

test("a file read past its time fails the whole indexing", async () => {
  const image: EvidenceRecord = { title: "P", note: "", content: { kind: "image", src: "files/p.png", alt: "" } };
  const hanging = () => new Promise<Uint8Array>(() => {});
  await expect(indexer({ extraTimeoutMs: 30 }).indexItem(image, hanging, [])).rejects.toThrow("Reading its file took over 60 seconds.");
  expect(provider.requests).toEqual([]);
});

test("a page read past its time is left out", async () => {
  const link: ItemContent = { kind: "link", url: "https://slow.example/" };
  provider.reply("/responses", answer("A link.", ["link"]));
  const slow = indexer({ extraTimeoutMs: 30, readPageHtml: () => new Promise(() => {}) });
  await expect(slow.indexItem({ title: "S", note: "", content: link }, noFile, [])).resolves.toMatchObject({ indexText: "A link." });
});

test("a request past its own time limit fails, and is neither a refusal nor a busy provider", async () => {
  const hangingFetch: FetchFunction = (_input, init) =>
    new Promise((_, reject) => init?.signal?.addEventListener("abort", () => reject(init.signal?.reason)));
  const error = await indexer({ requestTimeoutMs: 50 }, hangingFetch)
    .indexItem(quote, noFile, [])
    .catch((caught: unknown) => caught);
  expect(error).toBeInstanceOf(Error);
  expect(isAiProviderFailure(error)).toBe(false);
  expect(isAiProviderBusy(error)).toBe(false);
});

test.each([
  ["an empty description", { description: "  ", tags: ["a"] }],
  ["no tags", { description: "D", tags: [] }],
  ["a tag over 40 characters", { description: "D", tags: ["x".repeat(41)] }],
])("an answer with %s fails", async (_name, reply) => {
  provider.reply("/responses", responsesReply(JSON.stringify(reply)));
  await expect(indexer().indexItem(quote, noFile, [])).rejects.toThrow();
});

test("page text collapses white space and is cut to 12,000 characters", () => {
  expect(pageBodyText(`<body><p>a\n\n b</p><noscript>n</noscript><svg><text>s</text></svg>${"w ".repeat(7_000)}</body>`).length).toBe(12_000);
  expect(pageBodyText("<body><p>a\n\n b</p><noscript>n</noscript><svg><text>s</text></svg></body>")).toBe("a b");
});
