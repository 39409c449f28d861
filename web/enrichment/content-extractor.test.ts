import { afterAll, beforeAll, beforeEach, describe, expect, test } from "vitest";
import { errorReply, responsesReply, startProviderServer, type ProviderServer } from "../test/provider-server";
import { installDomParser } from "../test/html-dom";
import { createAiModels } from "./ai-models";
import { ContentExtractor, MISSING_COVER_MESSAGE } from "./content-extractor";
import { cutText, readingMinutes, REPAIR_CLOSING, REPAIR_OPENING, UNSEEN_CANDIDATE } from "./extraction-request";
import {
  articleSchema,
  eventSchema,
  INLINE_IMAGE_MESSAGE,
  NO_PRICE_MESSAGE,
  productSchema,
  RAW_HTML_MESSAGE,
  TIME_FORM_MESSAGE,
  TOO_SHORT_MESSAGE,
} from "./extraction-schemas";
import type { PageDocument } from "./page-reader";
import { WebImageFetchError } from "./web-picture-fetch";

installDomParser();

let server: ProviderServer;
let delays: number[];
beforeAll(async () => {
  server = await startProviderServer();
});
afterAll(() => server.close());
beforeEach(() => {
  server.reset();
  delays = [];
});

const body = "A paragraph of the article that goes on for a good while so that it passes the length check. ".repeat(2);
const article = (fields: Record<string, unknown> = {}) =>
  JSON.stringify({ title: "The title", publication: null, author: "Ann", publishedOn: null, markdown: body, summary: null, selectedImageIndex: null, ...fields });

const page = (html: string, extra: Partial<PageDocument["page"]> = {}): PageDocument => ({
  html,
  page: { url: "https://news.example/story", siteName: "News", publishedOn: "2026-03-01", structuredTypes: [], ...extra },
});

// Candidate pictures come from a stand-in download: "challenge" is challenged, "gone" fails,
// the rest are large enough.
function extractor() {
  return new ContentExtractor({
    models: createAiModels({ provider: "openai", apiKey: "sk-extract-test" }, { fetch: globalThis.fetch, baseUrls: server.baseUrls }),
    fetch: globalThis.fetch,
    sleep: async (ms) => void delays.push(ms),
    random: () => 0,
    download: async (_fetch, address) => {
      if (address.includes("challenge")) throw new WebImageFetchError("The remote server returned HTTP 403.", { status: 403, challenged: true });
      if (address.includes("gone")) throw new WebImageFetchError("The remote server returned HTTP 404.", { status: 404 });
      return { bytes: new Uint8Array([1, 2, 3]), mediaType: "image/jpeg" };
    },
    prepareForModel: async (bytes) => ({ bytes, mediaType: "image/jpeg", width: 800, height: 600 }),
  });
}

interface InputMessage {
  role: string;
  content: string | { type: string; text?: string; image_url?: string }[];
}
const requests = () => server.requests.filter((r) => r.path.endsWith("/responses"));
const inputOf = (n: number) => (requests()[n].body as { input: InputMessage[] }).input;
const textOf = (message: InputMessage) =>
  typeof message.content === "string" ? message.content : message.content.map((part) => part.text ?? "").join("");

describe("the validators", () => {
  const valid = JSON.parse(article());
  test.each([
    ["99 characters of Markdown", { markdown: "x".repeat(99) }, TOO_SHORT_MESSAGE],
    ["a raw div", { markdown: `${body}<div class="x">y</div>` }, RAW_HTML_MESSAGE],
    ["an upper-case closing DIV", { markdown: `${body}</DIV>` }, RAW_HTML_MESSAGE],
    ["a self-closing br", { markdown: `${body}<br/>` }, RAW_HTML_MESSAGE],
    ["an inline image", { markdown: `${body}![a cat](https://a/cat.png)` }, INLINE_IMAGE_MESSAGE],
  ])("an article with %s fails", (_name, fields, message) => {
    const result = articleSchema.safeParse({ ...valid, ...fields });
    expect(result.success).toBe(false);
    expect(result.error!.issues.map((issue) => issue.message)).toContain(message);
  });

  test.each([
    ["a div inside a fenced code block", `${body}\n\n\`\`\`html\n<div>code</div>\n\`\`\`\n`],
    ["a div inside a tilde fence", `${body}\n\n~~~\n<div>code</div>\n~~~`],
    ["a div in an inline code span", `${body} Use \`<div>\` for blocks.`],
    ["an unlisted tag", `${body} <kbd>Ctrl</kbd>`],
    ["a link that is not an image", `${body} [a link](https://a/b)`],
  ])("an article with %s passes", (_name, markdown) => {
    expect(articleSchema.safeParse({ ...valid, markdown }).success).toBe(true);
  });

  test("a price without a digit fails", () => {
    const result = productSchema.safeParse({ name: "Kettle", price: "Call us", brand: null, availability: null, variant: null, summary: null, selectedImageIndex: 0 });
    expect(result.error?.issues.map((issue) => issue.message)).toEqual([NO_PRICE_MESSAGE]);
  });

  test.each([
    ["2026-11-14T21:00", false],
    ["2026-11-14T21:00:00Z", false],
    ["2026-11-14T21:00:00", false],
    ["2026-11-14T21:00:00+00:00", true],
    ["2026-11-14T21:00:00-05:30", true],
  ])("an event starting at %s passes: %s", (startsAt, passes) => {
    const result = eventSchema.safeParse({
      name: "Band",
      subtitle: null,
      startsAt,
      endsAt: null,
      venueName: "Hall",
      venueAddress: null,
      price: null,
      summary: null,
      selectedImageIndex: null,
    });
    expect(result.success).toBe(passes);
    if (!passes) expect(result.error!.issues[0].message).toBe(TIME_FORM_MESSAGE);
  });
});

describe("the cut rule and reading time", () => {
  test.each([
    ["short", 10, "short"],
    ["Hello there, world", 12, "Hello…"],
    ["Words, and more words; here", 16, "Words, and…"],
    ["One, two, three", 10, "One…"],
    ["abcdefghijklmnop", 6, "abcde…"],
  ])("%s cut to %i", (text, limit, cut) => {
    expect(cutText(text, limit)).toBe(cut);
  });

  test("a summary of 500 characters is cut at a word below 440 and ends with an ellipsis", () => {
    const summary = "word ".repeat(100).trim();
    const cut = cutText(summary, 440);
    expect(cut.length).toBeLessThanOrEqual(440);
    expect(cut.endsWith("word…")).toBe(true);
  });

  test.each([
    [Array.from({ length: 450 }, () => "word").join(" "), 2],
    ["ten words here don't count as many, do they at all", 1],
    ["## Heading\n\n- item [link](https://x) `code` ~~gone~~", 1],
  ])("reading time of %#", (markdown, minutes) => {
    expect(readingMinutes(markdown)).toBe(minutes);
  });
});

describe("the request", () => {
  test("the first message holds the prompt and each kept candidate, a challenged one as text", async () => {
    server.reply("/responses", responsesReply(article({ selectedImageIndex: 1, summary: "A story about things." })));
    const result = await extractor().extract(
      "article",
      page('<body><article><p>Text</p><img src="/gone.jpg"><img src="/challenge.jpg" alt="Hero"><img src="/second.jpg"></article></body>', {
        image: { url: "https://news.example/og.jpg", alt: "Open" },
      }),
    );
    const [message] = inputOf(0);
    expect(message.role).toBe("user");
    const parts = message.content as { type: string; text?: string }[];
    expect(parts[0].text!.startsWith("You are extracting an article from a page already classified as an article.\n\n## Page evidence\nMetadata:\n")).toBe(true);
    expect(parts[0].text).toContain("\n\n## Extraction rules\n- Use only facts present in the page evidence.");
    expect(parts.slice(1).map((part) => (part.type === "input_text" ? part.text : part.type))).toEqual([
      "Candidate 0. Source: open-graph. Alt text: Open",
      "input_image",
      "Candidate 1. Source: content. Alt text: Hero",
      UNSEEN_CANDIDATE,
      "Candidate 2. Source: content.",
      "input_image",
    ]);
    expect(result).toEqual({
      title: "The title",
      summary: "A story about things.",
      content: {
        kind: "article",
        article: {
          title: "The title",
          publication: "News",
          author: "Ann",
          publishedOn: "2026-03-01",
          readingMinutes: 1,
          markdown: body.trim(),
          sourceUrl: "https://news.example/story",
          image: { src: "https://news.example/challenge.jpg", alt: "Hero" },
        },
      },
    });
  });

  test("an invalid answer is repaired by a conversation of exactly three messages, rebuilt each time", async () => {
    server.reply(
      "/responses",
      responsesReply(article({ markdown: "too short" })),
      responsesReply(article({ markdown: `${body}<div>x</div>` })),
      responsesReply(article()),
    );
    const result = await extractor().extract("article", page("<body><main><p>Hi</p></main></body>"));
    expect(result.title).toBe("The title");
    expect(requests()).toHaveLength(3);
    expect(inputOf(0)).toHaveLength(1);
    for (const [n, failedText, message] of [
      [1, article({ markdown: "too short" }), TOO_SHORT_MESSAGE],
      [2, article({ markdown: `${body}<div>x</div>` }), RAW_HTML_MESSAGE],
    ] as const) {
      const input = inputOf(n);
      expect(input.map((m) => m.role)).toEqual(["user", "assistant", "user"]);
      expect(textOf(input[0])).toBe(textOf(inputOf(0)[0]));
      expect(textOf(input[1])).toBe(failedText);
      expect(textOf(input[2])).toBe(`${REPAIR_OPENING}\n\n${message}\n\n${REPAIR_CLOSING}`);
    }
    expect(delays).toEqual([1000, 2000]);
  });

  test("provider errors are retried too, and the most frequent error reaches the caller", async () => {
    const refused = errorReply(401, { error: { message: "Incorrect API key provided" } });
    server.reply("/responses", refused, responsesReply(article({ markdown: "short" })), refused);
    await expect(extractor().extract("article", page("<p>x</p>"))).rejects.toMatchObject({ statusCode: 401 });
    expect(requests()).toHaveLength(3);
  });

  test("a busy provider then a valid answer gives the item", async () => {
    server.reply("/responses", errorReply(503, { error: { message: "Overloaded" } }), responsesReply(article()));
    expect((await extractor().extract("article", page("<p>x</p>"))).title).toBe("The title");
  });

  test("a book whose index has no kept candidate fails with the cover message, with no further request", async () => {
    const book = { title: "A book", author: null, year: "1999", pages: 320, summary: null, selectedImageIndex: 4 };
    server.reply("/responses", responsesReply(JSON.stringify(book)));
    const html = '<body><main><img src="/a.jpg"><img src="/b.jpg"><img src="/c.jpg"></main></body>';
    await expect(extractor().extract("book", page(html))).rejects.toThrow(MISSING_COVER_MESSAGE);
    expect(requests()).toHaveLength(1);
    server.reply("/responses", responsesReply(JSON.stringify({ ...book, selectedImageIndex: 2 })));
    expect((await extractor().extract("book", page(html))).content).toEqual({
      kind: "book",
      book: { title: "A book", year: "1999", pages: 320, cover: "https://news.example/c.jpg" },
    });
  });

  test("an event's title joins the subtitle; its picture falls back to the name", async () => {
    server.reply(
      "/responses",
      responsesReply(
        JSON.stringify({
          name: "The Band",
          subtitle: "World Tour",
          startsAt: "2026-11-14T21:00:00+00:00",
          endsAt: null,
          venueName: "Hall",
          venueAddress: null,
          price: "£25",
          summary: null,
          selectedImageIndex: 0,
        }),
      ),
    );
    const result = await extractor().extract("event", page('<body><main><img src="/band.jpg"></main></body>'));
    expect(result).toEqual({
      title: "The Band · World Tour",
      content: {
        kind: "event",
        event: {
          name: "The Band",
          subtitle: "World Tour",
          startsAt: "2026-11-14T21:00:00+00:00",
          venue: { name: "Hall" },
          price: "£25",
          image: { src: "https://news.example/band.jpg", alt: "The Band" },
        },
      },
    });
  });

  test("a quote of 200 characters is titled with at most 60, ending with an ellipsis, and has no candidates", async () => {
    const words = "Every word of this long quotation matters to the one who said it ".repeat(4).slice(0, 200);
    server.reply("/responses", responsesReply(JSON.stringify({ text: words, by: "Someone", work: null, language: "en", translation: null, summary: null })));
    const result = await extractor().extract("quote", page('<body><main><img src="/face.jpg"></main></body>', { image: { url: "https://a/og.jpg" } }));
    expect(result.title.length).toBeLessThanOrEqual(60);
    expect(result.title.endsWith("…")).toBe(true);
    expect(result.content).toEqual({ kind: "quote", quote: { text: words.trim(), by: "Someone", language: "en" } });
    expect(inputOf(0)[0].content).toHaveLength(1);
  });
});
