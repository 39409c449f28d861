// Link preparation over stand-in pages on 127.0.0.1 (the fetch fails closed on any other host)
// and a stand-in AI provider; the platform readers are small stand-ins that read their pages
// from the same server.
import type { IncomingMessage, ServerResponse } from "node:http";
import { afterAll, beforeAll, beforeEach, describe, expect, test } from "vitest";
import type { SourceClassification } from "../../library/sources/source-classification";
import { installDomParser } from "../../test/html-dom";
import { html, picture, redirect, startPageServer, type PageServer } from "../../test/page-server";
import { droppedConnection, errorReply, responsesReply, startProviderServer, type ProviderServer } from "../../test/provider-server";
import { BLOCKED_HOST, routedFetch, type RoutedFetch } from "../../test/routed-fetch";
import { createAiModels } from "../ai-models";
import { libraryAiServiceOf } from "../library-ai-service";
import { INVALID_URL_MESSAGE, type PlatformSteps } from "./link-preparation";
import { buildLinkPreparation, type LinkPreparationSources } from "./link-preparation-service";
import { pagePostDocument, postDocument, type PreparedLink } from "./prepared-link";

installDomParser();

const HOSTS = ["news.example", "short.example", "www.youtube.com", "x.com", "www.instagram.com", "www.facebook.com", "github.com", "cdn.example"];

let pages: PageServer;
let provider: ProviderServer;
let fetch: RoutedFetch;
let stepCalls: string[];

function png(width: number, height: number): Uint8Array {
  const bytes = new Uint8Array(33);
  bytes.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52]);
  new DataView(bytes.buffer).setUint32(16, width);
  new DataView(bytes.buffer).setUint32(20, height);
  return bytes;
}

function counted(answers: ((req: IncomingMessage, res: ServerResponse) => void)[]) {
  let n = 0;
  return (req: IncomingMessage, res: ServerResponse) => answers[Math.min(n++, answers.length - 1)](req, res);
}

const status = (code: number) => (_req: IncomingMessage, res: ServerResponse) => res.writeHead(code).end();

const articleHtml = `<html><head><title>Ignored title element</title>
  <meta property="og:title" content="Slow bread at home">
  <meta property="og:description" content="Why a long rise makes a better loaf.">
  <meta property="og:site_name" content="Kitchen News">
  <meta property="og:image" content="/cdn/loaf.png">
  </head><body><main><h1>Slow bread at home</h1><p>${"A long rise gives the dough time. ".repeat(20)}</p></main></body></html>`;

const ogPage = (fields: Record<string, string>) =>
  `<html><head>${Object.entries(fields)
    .map(([key, value]) => `<meta property="${key}" content="${value}">`)
    .join("")}</head><body></body></html>`;

// Stand-in platform readers: each reads its page from the network and builds its post or video.
const steps: PlatformSteps = {
  async github(classification) {
    stepCalls.push(classification.linkKind);
    if (classification.linkKind === "github" && classification.github.subtype === "discussion") {
      throw new Error("GitHub discussions can't be loaded without a token.");
    }
    throw new Error("Only discussions are stood in for.");
  },
  async youtube(classification, context) {
    stepCalls.push(classification.linkKind);
    const id = (classification as Extract<SourceClassification, { linkKind: "youtube-video" }>).youtube.id;
    const poster = "https://cdn.example/poster.png";
    const result: PreparedLink = {
      classification,
      item: {
        title: "Knead less",
        content: { kind: "video", video: { title: "Knead less", creator: "Baker", poster, duration: "1:05", source: "YouTube", youtubeId: id, isShort: false } },
      },
      preview: { url: classification.normalizedUrl, title: "Knead less", image: poster, siteName: "YouTube" },
    };
    return context.withPostRecipe(result, () =>
      postDocument({ url: classification.normalizedUrl, platform: "YouTube", title: "Knead less", author: "Baker", parts: [{ label: "Description", text: "No-knead bread." }], pictures: [poster] }),
    );
  },
  async prepareSocialLink(classification, context) {
    stepCalls.push(classification.linkKind);
    const { page } = await context.dependencies.pages.readOgTags(classification.normalizedUrl);
    const platform = classification.linkKind === "x-post" ? "x" : "instagram";
    const pictureKey = platform === "x" ? "ogImage" : "image";
    const item = {
      title: page.title ?? "Post",
      content: {
        kind: "post",
        platform,
        post: { author: "Ana", handle: "@chef.ana", text: page.description ?? "", ...(page.image && { [pictureKey]: { src: page.image.url, alt: "Post picture" } }) },
      },
    } as PreparedLink["item"];
    const result = context.fromPage(classification, page, item);
    return context.withPostRecipe(result, () => pagePostDocument(page, platform === "x" ? "X" : "Instagram"));
  },
  prepareTiktokPost: async () => {
    throw new Error("not stood in for");
  },
  preparePinterestPin: async () => {
    throw new Error("not stood in for");
  },
  prepareMapsPlace: async () => {
    throw new Error("not stood in for");
  },
};

function sources(): LinkPreparationSources {
  return {
    readAi: async () => libraryAiServiceOf(null),
    fetch,
    pictures: {
      prepareForModel: async (bytes) => ({ bytes, mediaType: "image/png", width: 800, height: 600 }),
      readColors: async () => ({ dominantColor: "#336699", palette: ["#336699", "#eeeeee"] }),
      readSize: async () => ({ width: 1, height: 1 }),
    },
    readMapsAccess: () => ({ origin: "https://maps.example" }),
    platforms: () => ({ github: undefined, youtube: undefined, steps }),
    timing: { sleep: async () => {}, random: () => 0 },
  };
}

const models = () => createAiModels({ provider: "openai", apiKey: "sk-prepare-test" }, { fetch: globalThis.fetch, baseUrls: provider.baseUrls });
const aiOff = () => buildLinkPreparation(libraryAiServiceOf(null), sources());
const aiOn = () => buildLinkPreparation(libraryAiServiceOf(models()), sources());
const classified = (kind: string, confidence = 0.9) => responsesReply(JSON.stringify({ kind, confidence }));
const responses = () => provider.requests.filter((request) => request.path.endsWith("/responses"));

const recipeAnswer = {
  title: "Ana's focaccia",
  publication: null,
  author: "Ana",
  publishedOn: null,
  minutes: 90,
  servings: { count: 4, label: "people", singularLabel: "person" },
  ingredients: [{ id: "flour", measures: [{ amount: 500, unit: "g", pluralUnit: null }], name: "flour", singularName: null, note: null, group: null }],
  method: ["Mix the {flour} with water.", "Bake for [25m|Bake|🍞]."],
  notes: [],
  summary: null,
  selectedImageIndex: null,
  filledInByAi: true,
};

const articleAnswer = {
  title: "Slow bread at home",
  publication: null,
  author: "Mia",
  publishedOn: null,
  markdown: "A paragraph of the article that goes on for a good while so that it passes the length check. ".repeat(3),
  summary: "A long rise makes better bread.",
  selectedImageIndex: 0,
};

beforeAll(async () => {
  pages = await startPageServer();
  provider = await startProviderServer();
  pages.route("/news.example/story?b=2", html(articleHtml));
  pages.route("/news.example/cdn/loaf.png", picture(png(1200, 800)));
  pages.route("/news.example/broken", status(500));
  pages.route("/short.example/abc", redirect("https://x.com/jane/status/42"));
  pages.route("/news.example/watch-this", html(ogPage({ "og:url": "https://www.youtube.com/watch?v=dQw4w9WgXcQ", "og:title": "A page about a video" })));
  pages.route(
    "/x.com/jane/status/42",
    html(ogPage({ "og:title": "Jane on X", "og:description": "Fresh loaf today", "og:image": "https://cdn.example/x-photo.png" })),
  );
  pages.route("/cdn.example/x-photo.png", picture(png(640, 480)));
  pages.route("/cdn.example/poster.png", picture(png(1280, 720)));
  pages.route(
    "/www.instagram.com/reel/Foc4ccia/",
    html(ogPage({ "og:title": "Ana on Instagram", "og:description": "Focaccia in 90 minutes, flour and water", "og:image": "https://cdn.example/reel.png" })),
  );
  pages.route("/cdn.example/reel.png", picture(png(1080, 1920)));
  pages.route("/news.example/flaky", html(ogPage({ "og:title": "Flaky picture", "og:image": "https://cdn.example/flaky.png" })));
  pages.route("/cdn.example/flaky.png", counted([status(503), picture(png(10, 10))]));
  pages.route("/news.example/gone", html(ogPage({ "og:title": "Gone picture", "og:image": "https://cdn.example/gone.png" })));
  pages.route("/www.facebook.com/bakery", html(ogPage({ "og:title": "The Bakery", "og:description": "Open daily", "og:site_name": "Facebook" })));
});

afterAll(async () => {
  await pages.close();
  await provider.close();
});

beforeEach(() => {
  fetch = routedFetch(pages, HOSTS);
  provider.reset();
  stepCalls = [];
});

describe("addresses", () => {
  test("an address with a fragment and tracking parameters is read and prepared under its normalised form", async () => {
    const result = await aiOff().prepare("https://news.example/story?utm_source=feed&b=2#top");
    expect(fetch.asked[0]).toBe("https://news.example/story?b=2");
    expect(result.classification.normalizedUrl).toBe("https://news.example/story?b=2");
  });

  test.each(["ftp://news.example/file", "mailto:someone@news.example", "not a link"])("%s fails with the invalid-URL error", async (address) => {
    await expect(aiOff().prepare(address)).rejects.toThrow(INVALID_URL_MESSAGE);
    await expect(aiOff().prepareDocument(address, "<html></html>", "Saved")).rejects.toThrow(INVALID_URL_MESSAGE);
    expect(fetch.asked).toEqual([]);
  });

  test("the test fetch fails closed on a host it does not stand in for", async () => {
    await expect(fetch("https://elsewhere.example/")).rejects.toThrow(BLOCKED_HOST);
  });
});

describe("the preview picture", () => {
  const pictureRequests = (path: string) => pages.requests.filter((request) => request.path === path).length;

  test("one that answers HTTP 503 is fetched a second time and gives its colours", async () => {
    const result = await aiOff().prepare("https://news.example/flaky");
    expect(pictureRequests("/cdn.example/flaky.png")).toBe(2);
    expect(result.preview).toMatchObject({ image: "https://cdn.example/flaky.png", dominantColor: "#336699" });
  });

  test("one that answers HTTP 404 is not fetched again and gives no colours", async () => {
    const result = await aiOff().prepare("https://news.example/gone");
    expect(pictureRequests("/cdn.example/gone.png")).toBe(1);
    expect(result.preview.image).toBe("https://cdn.example/gone.png");
    expect(result.preview.dominantColor).toBeUndefined();
  });
});

describe("with AI off", () => {
  test.each([
    [
      "an article page gives a link item with the page's title, description, picture and site name",
      "https://news.example/story?b=2",
      {
        classification: { linkKind: "link", itemKind: "link", normalizedUrl: "https://news.example/story?b=2", confidence: 0, decidedBy: "fallback" },
        preview: {
          url: "https://news.example/story?b=2",
          title: "Slow bread at home",
          description: "Why a long rise makes a better loaf.",
          image: "https://news.example/cdn/loaf.png",
          siteName: "Kitchen News",
          dominantColor: "#336699",
          palette: ["#336699", "#eeeeee"],
        },
        enrichment: "generic-fallback",
      },
    ],
    [
      "an unreadable page gives a plain link titled by its host",
      "https://news.example/broken",
      {
        classification: { linkKind: "link", normalizedUrl: "https://news.example/broken", confidence: 0, decidedBy: "fallback" },
        preview: { url: "https://news.example/broken", title: "news.example" },
        enrichment: "generic-fallback",
      },
    ],
    [
      "a GitHub discussion gives a plain link decided by the address",
      "https://github.com/octo/repo/discussions/7",
      {
        classification: { linkKind: "link", itemKind: "link", normalizedUrl: "https://github.com/octo/repo/discussions/7", confidence: 0, decidedBy: "url" },
        preview: { url: "https://github.com/octo/repo/discussions/7", title: "github.com" },
      },
    ],
    [
      "a page of a social host is read for its Open Graph data alone",
      "https://www.facebook.com/bakery",
      {
        classification: { linkKind: "link", normalizedUrl: "https://www.facebook.com/bakery", decidedBy: "url", confidence: 0 },
        preview: { url: "https://www.facebook.com/bakery", title: "The Bakery", description: "Open daily", siteName: "Facebook" },
      },
    ],
  ])("%s", async (_name, address, expected) => {
    const result = await aiOff().prepare(address);
    expect(result).toMatchObject(expected);
    if (!("enrichment" in expected)) expect(result.enrichment).toBeUndefined();
    expect(result.item).toBeUndefined();
  });

  test("a YouTube video gives the video item without a recipe check and without an enrichment value", async () => {
    const result = await aiOff().prepare("https://youtu.be/dQw4w9WgXcQ?si=share");
    expect(stepCalls).toEqual(["youtube-video"]);
    expect(result.classification).toMatchObject({ linkKind: "youtube-video", decidedBy: "url" });
    expect(result.item?.content).toMatchObject({ kind: "video", video: { youtubeId: "dQw4w9WgXcQ" } });
    expect(result.enrichment).toBeUndefined();
    expect(responses()).toHaveLength(0);
  });

  test("a saved page whose own address is an X post is prepared as that post from the network", async () => {
    const saved = ogPage({ "og:url": "https://x.com/jane/status/42", "og:title": "Saved copy" });
    const result = await aiOff().prepareDocument("https://news.example/saved", saved, "Saved copy");
    expect(stepCalls).toEqual(["x-post"]);
    expect(fetch.asked).toContain("https://x.com/jane/status/42");
    expect(result.item?.title).toBe("Jane on X");
    expect(result.item?.content).toMatchObject({ kind: "post", platform: "x", post: { text: "Fresh loaf today" } });
  });

  test("a page that redirects to an X post is prepared as that post", async () => {
    const result = await aiOff().prepare("https://short.example/abc");
    expect(result.classification).toMatchObject({ linkKind: "x-post", normalizedUrl: "https://x.com/jane/status/42" });
    // The post's own picture is the preview picture: it gets the picture's size.
    expect(result.item?.content).toMatchObject({ post: { ogImage: { src: "https://cdn.example/x-photo.png", width: 640, height: 480 } } });
  });

  test("a page whose og:url points to a YouTube video is prepared as that video", async () => {
    const result = await aiOff().prepare("https://news.example/watch-this");
    expect(result.classification).toMatchObject({ linkKind: "youtube-video", youtube: { id: "dQw4w9WgXcQ" } });
    expect(result.item?.title).toBe("Knead less");
  });

  test("a saved page of an ordinary site is read from its HTML, with the saved title as the last fallback", async () => {
    const result = await aiOff().prepareDocument("https://news.example/kept", "<html><body><p>Kept words</p></body></html>", "  My   saved\npage ");
    expect(fetch.asked).toEqual([]);
    expect(result).toMatchObject({ preview: { url: "https://news.example/kept", title: "My saved page" }, enrichment: "generic-fallback" });
  });
});

describe("with AI on", () => {
  test("an article page is classified and extracted into an article", async () => {
    provider.reply("/responses", classified("article"), responsesReply(JSON.stringify(articleAnswer)));
    const result = await aiOn().prepare("https://news.example/story?b=2");
    expect(result.classification).toMatchObject({ linkKind: "article", decidedBy: "model" });
    expect(result.enrichment).toBe("enriched");
    expect(result.item).toMatchObject({ title: "Slow bread at home", summary: "A long rise makes better bread.", content: { kind: "article" } });
    expect(result.preview.image).toBe("https://news.example/cdn/loaf.png");
  });

  test("a reel the model reads as a recipe keeps the Instagram classification and carries the recipe", async () => {
    provider.reply("/responses", classified("recipe"), responsesReply(JSON.stringify(recipeAnswer)));
    const result = await aiOn().prepare("https://www.instagram.com/reels/Foc4ccia/?igsh=abc");
    expect(result.classification).toMatchObject({ linkKind: "instagram-post", decidedBy: "model" });
    expect(result.item).toMatchObject({ title: "Ana's focaccia", content: { kind: "recipe" } });
    expect(result.preview.title).toBe("Ana's focaccia");
    expect(result.enrichment).toBe("enriched");
  });

  test("a video the model does not read as a recipe stays the video, decided by the model", async () => {
    provider.reply("/responses", classified("article"));
    const result = await aiOn().prepare("https://www.youtube.com/watch?v=dQw4w9WgXcQ");
    expect(result.classification).toMatchObject({ linkKind: "youtube-video", decidedBy: "model" });
    expect(result.item?.content?.kind).toBe("video");
    expect(result.enrichment).toBe("enriched");
    expect(responses()).toHaveLength(1);
  });

  const refused = () => errorReply(401, { error: { message: "Incorrect API key provided" } });
  const busy = () => errorReply(429, { error: { message: "Rate limit reached, slow down" } });
  const failing = () => errorReply(500, { error: { message: "Internal error" } });
  const noCredit = () => errorReply(429, { error: { message: "You exceeded your current quota", code: "insufficient_quota" } });

  test.each([
    ["a refusal while classifying", "provider-failure", [refused()]],
    ["a busy provider while classifying", "provider-failure", [busy()]],
    ["a failing provider (500) while classifying", "provider-failure", [failing()]],
    ["a dropped connection while classifying", "provider-failure", [droppedConnection()]],
    ["an exhausted quota while classifying", "provider-failure", [noCredit()]],
    ["a refusal while extracting", "provider-failure", [classified("article"), refused(), refused(), refused()]],
    ["a busy provider while extracting", "provider-failure", [classified("article"), busy(), busy(), busy()]],
    ["a failing provider (500) while extracting", "provider-failure", [classified("article"), failing(), failing(), failing()]],
  ] as const)("%s gives the page preview with %s", async (_name, outcome, replies) => {
    provider.reply("/responses", ...replies);
    const result = await aiOn().prepare("https://news.example/story?b=2");
    expect(result).toMatchObject({
      classification: { linkKind: "link", decidedBy: "fallback", confidence: 0 },
      preview: { title: "Slow bread at home", siteName: "Kitchen News" },
      enrichment: outcome,
    });
    expect(result.item).toBeUndefined();
  });

  test.each([
    ["a refusal", "provider-failure", [refused(), refused(), refused()]],
    ["a busy provider", "provider-failure", [busy(), busy(), busy()]],
  ] as const)("%s in the recipe check of a post gives the post as read with %s", async (_name, outcome, replies) => {
    provider.reply("/responses", classified("recipe"), ...replies);
    const result = await aiOn().prepare("https://www.instagram.com/reel/Foc4ccia/");
    expect(result.classification).toMatchObject({ linkKind: "instagram-post", decidedBy: "url" });
    expect(result.item?.content?.kind).toBe("post");
    expect(result.enrichment).toBe(outcome);
  });
});
