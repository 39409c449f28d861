// The link jobs in the main window's runner over a real library (the test host), the real
// capture pipeline and link preparation, with pages and the AI provider on 127.0.0.1.
import type { IncomingMessage, ServerResponse } from "node:http";
import { afterAll, beforeAll, beforeEach, describe, expect, test, vi } from "vitest";
import { LinkCapturePipeline } from "../../capture/link-capture-pipeline";
import { DEFAULT_LINK_COLOUR } from "../../library/record/colours";
import type { LibraryService } from "../../library/library-service";
import { openLibraryService } from "../../library/library-service";
import { createLogger, type LogSink } from "../../library/logger";
import { newItem, newLinkItem, newTextItem } from "../../library/repositories/new-items";
import { shortId } from "../../library/record/short-id";
import { installDomParser } from "../../test/html-dom";
import { useLibraryFixture } from "../../test/library-fixture";
import { html, startPageServer, type PageServer } from "../../test/page-server";
import { droppedConnection, errorReply, responsesReply, startProviderServer, type ProviderServer } from "../../test/provider-server";
import { routedFetch } from "../../test/routed-fetch";
import { createAiModels } from "../ai-models";
import { isAiProviderBusy, isAiProviderFailure } from "../ai-errors";
import type { AppContext } from "../app-context";
import type { NetworkWatch } from "../background-job-runner";
import { libraryAiServiceOf, type LibraryAiService } from "../library-ai-service";
import { createMainWindowRunner } from "../main-window-jobs";
import type { LocalSettingHost } from "../../ui/appearance/local-setting";
import { enrichableLinks } from "./enrichable-links";
import { LinkEnrichmentQueue } from "./link-enrichment-queue";
import { enrichLinkBody, prepareLinkBody, refreshLinkedinPostBody, type LinkJobOptions } from "./link-jobs";
import { linkPreparer } from "./link-preparation-service";
import type { PlatformStep, PlatformSteps } from "./link-preparation";

installDomParser();

let library: LibraryService;
const fixture = useLibraryFixture(["info", "warn", "error"], async (started) => {
  library = await openLibraryService(started.opening({ welcomePhoto: false }));
});

let pages: PageServer;
let provider: ProviderServer;
let ai: LibraryAiService;
let online: boolean;
let networkListeners: ((online: boolean) => void)[];
let queue: LinkEnrichmentQueue;
let logged: string[];

const context = { createId: shortId, now: () => new Date() };

// No platform page here reads as its platform's item: every known link is saved plain.
const unread: PlatformStep = async (classification) => {
  throw new Error(`The ${classification.linkKind} page has nothing to read.`);
};
const UNREAD_PLATFORMS: PlatformSteps = {
  github: unread,
  youtube: unread,
  prepareSocialLink: unread,
  prepareTiktokPost: unread,
  preparePinterestPin: unread,
  prepareMapsPlace: unread,
};

const article = `<html><head><meta property="og:title" content="Slow bread at home"><meta property="og:site_name" content="Kitchen News">
  <meta property="og:description" content="Why a long rise makes a better loaf."></head><body><p>Bread.</p></body></html>`;

function memoryHost(): LocalSettingHost {
  const values = new Map<string, string>();
  const storage = { getItem: (k: string) => values.get(k) ?? null, setItem: (k: string, v: string) => void values.set(k, v) } as unknown as Storage;
  return { storage: () => storage, events: () => undefined };
}

const models = () => createAiModels({ provider: "openai", apiKey: "sk-jobs-test" }, { fetch: globalThis.fetch, baseUrls: provider.baseUrls });

function setUp() {
  const fetch = routedFetch(pages, ["news.example", "www.linkedin.com"]);
  const preparer = linkPreparer({
    readAi: async () => ai,
    fetch,
    pictures: {
      prepareForModel: async (bytes) => ({ bytes, mediaType: "image/png", width: 800, height: 600 }),
      readColors: async () => undefined,
      readSize: async () => ({ width: 1, height: 1 }),
    },
    readMapsAccess: () => ({ origin: "https://maps.example" }),
    platforms: () => ({ github: undefined, youtube: undefined, steps: UNREAD_PLATFORMS }),
    timing: { sleep: async () => {}, random: () => 0 },
  });
  const pipeline = new LinkCapturePipeline({
    items: library.items,
    prepareLink: (url, signal) => preparer.prepareLink(url, signal),
    prepareDocument: (url, htmlText, title, signal) => preparer.prepareDocument(url, htmlText, title, signal),
    keepImage: async () => Promise.reject(new Error("no pictures here")),
    isOnline: () => online,
    onAiProviderFailure: () => queue.pauseForProvider(),
    context,
  });
  const sink: LogSink = { warn: (line) => logged.push(line), error: (line) => logged.push(line) };
  const options = (name: string): LinkJobOptions => ({ pipelineFor: () => pipeline, queue, logger: createLogger(name, sink) });
  const app = {
    readAi: async () => ai,
    isAiProviderFailure,
    isAiProviderBusy,
    refreshItems: vi.fn(async () => {}),
  } as unknown as AppContext;
  const network: NetworkWatch = {
    isOnline: () => online,
    subscribe: (listener) => {
      networkListeners.push(listener);
      return () => {};
    },
  };
  const runner = createMainWindowRunner({
    app,
    network,
    bodies: {
      "prepare-link": prepareLinkBody(options("prepare-link")),
      "enrich-link": enrichLinkBody(options("enrich-link")),
      "refresh-linkedin-post": refreshLinkedinPostBody(options("refresh-linkedin-post")),
    },
    logger: createLogger("background-jobs", sink),
  });
  const job = (id: string) => runner.job(id)!;
  // The jobs attached without their first scan, so that a test runs only what it asks for.
  const attach = () => {
    for (const each of runner.jobs) {
      each.attach({ scope: { library, app, isOnline: () => online }, onError: () => {} });
      each.start();
    }
  };
  // Detached once every run has settled, so that nothing writes into the next test's library.
  const detach = async () => {
    await Promise.all(runner.jobs.map((each) => each.whenIdle()));
    runner.stop();
    for (const each of runner.jobs) each.attach(undefined);
  };
  return { pipeline, runner, job, app, attach, detach };
}

const rowOf = async (id: string) => (await fixture.rows("SELECT preparation_state, kind FROM items WHERE id = ?", [id]))[0];

beforeAll(async () => {
  pages = await startPageServer();
  provider = await startProviderServer();
  pages.route("/news.example/story", html(article));
  pages.route("/news.example/slow", (_req: IncomingMessage, res: ServerResponse) => {
    setTimeout(() => res.writeHead(200, { "content-type": "text/html" }).end(article), 400);
  });
  pages.route("/www.linkedin.com/posts/ana_bread-activity-1", html("<html><head><title>Not a post any more</title></head></html>"));
});

afterAll(async () => {
  await pages.close();
  await provider.close();
});

beforeEach(() => {
  provider.reset();
  ai = libraryAiServiceOf(null);
  online = true;
  networkListeners = [];
  queue = new LinkEnrichmentQueue(memoryHost());
  logged = [];
});

describe("prepare-link", () => {
  test("with AI off a captured link ends as the link item with the page's title, and can be improved later", async () => {
    const { pipeline, attach, detach, job, app } = setUp();
    attach();
    const { item } = await pipeline.saveLink("https://news.example/story#comments");
    const run = await job("prepare-link").triggerAndWait({ itemId: item.id });
    expect(run.ok).toBe(true);
    const stored = await library.items.getItem(item.id);
    expect(stored).toMatchObject({
      title: "Slow bread at home",
      content: { kind: "link", url: "https://news.example/story", siteName: "Kitchen News", description: "Why a long rise makes a better loaf." },
      sourceClassification: { linkKind: "link", decidedBy: "fallback" },
      appearance: { dominantColor: DEFAULT_LINK_COLOUR },
    });
    expect(stored?.preparationState ?? null).toBeNull();
    expect(app.refreshItems).toHaveBeenCalled();
    expect(await library.items.listEnrichableLinkIds()).toContain(item.id);
    await detach();
  });

  test.each([
    ["a busy provider (429)", () => errorReply(429, { error: { message: "Slow down" } })],
    ["a failing provider (500)", () => errorReply(500, { error: { message: "Internal error" } })],
    ["a dropped connection", droppedConnection],
    ["a refusing provider (401)", () => errorReply(401, { error: { message: "Incorrect API key" } })],
  ])("%s pauses the link improvements after one request; the plain link waits to be improved", async (_name, reply) => {
    ai = libraryAiServiceOf(models());
    provider.reply("/responses", reply(), reply(), reply());
    const { pipeline, attach, detach, job } = setUp();
    attach();
    const { item } = await pipeline.saveLink("https://news.example/story");
    expect(await job("prepare-link").triggerAndWait({ itemId: item.id })).toMatchObject({ ok: true });
    expect(await library.items.getItem(item.id)).toMatchObject({
      title: "Slow bread at home",
      content: { kind: "link" },
      sourceClassification: { decidedBy: "fallback" },
    });
    expect(provider.requests.filter((r) => r.path.endsWith("/responses"))).toHaveLength(1);
    expect(queue.state.pausedBy).toBe("provider");
    expect(await library.items.listEnrichableLinkIds()).toContain(item.id);
    await detach();
  });

  test("offline the link waits and is prepared once the network is back", async () => {
    online = false;
    const { pipeline, runner, detach } = setUp();
    runner.start(library);
    const { item } = await pipeline.saveLink("https://news.example/story");
    await runner.findWaiting();
    await new Promise((r) => setTimeout(r, 100));
    expect(await rowOf(item.id)).toEqual(["preparing", "link"]);
    online = true;
    for (const listener of networkListeners) listener(true);
    await vi.waitFor(async () => expect(await rowOf(item.id)).toEqual([null, "link"]), { timeout: 10_000 });
    await detach();
  });

  test("a run that runs out of time writes nothing and the row keeps waiting", async () => {
    const { pipeline, attach, detach, job } = setUp();
    attach();
    const { item } = await pipeline.saveLink("https://news.example/slow");
    const run = await job("prepare-link").triggerAndWait({ itemId: item.id }, { maxDurationMs: 100 });
    expect(run).toMatchObject({ ok: false, isTimeout: true });
    await new Promise((r) => setTimeout(r, 700));
    expect(await rowOf(item.id)).toEqual(["preparing", "link"]);
    expect(logged.some((line) => line.includes("⏱️ Preparing a link ran out of time; it waits."))).toBe(true);
    await detach();
  });
});

describe("enrich-link", () => {
  async function preparedLink(address: string) {
    const { pipeline, attach, detach, job } = setUp();
    attach();
    const { item } = await pipeline.saveLink(address);
    await job("prepare-link").triggerAndWait({ itemId: item.id });
    return { detach, job, itemId: item.id };
  }

  test("with AI off it finds nothing even with queued links; with AI on it finds them", async () => {
    const { attach, detach, job } = setUp();
    attach();
    queue.confirm(["a", "b"]);
    const scan = job("enrich-link").definition.findWaiting!;
    const scope = { library, app: { readAi: async () => ai } as AppContext, isOnline: () => true };
    expect(await scan(scope)).toEqual([]);
    ai = libraryAiServiceOf(models());
    expect(await scan(scope)).toEqual([{ itemId: "a" }, { itemId: "b" }]);
    queue.pause();
    expect(await scan(scope)).toEqual([]);
    await detach();
  });

  test("a link the model reads as a plain website is improved and leaves the queue", async () => {
    const { detach, job, itemId } = await preparedLink("https://news.example/story");
    ai = libraryAiServiceOf(models());
    provider.reply("/responses", responsesReply(JSON.stringify({ kind: "website", confidence: 0.3 })));
    queue.confirm([itemId, "other"]);
    const run = await job("enrich-link").triggerAndWait({ itemId });
    expect(run).toMatchObject({ ok: true, output: "enriched" });
    expect(queue.state.queuedItemIds).toEqual(["other"]);
    expect((await library.items.getItem(itemId))?.sourceClassification).toMatchObject({ linkKind: "link", decidedBy: "model" });
    await detach();
  });

  test.each([
    ["a busy provider (429)", () => errorReply(429, { error: { message: "Slow down" } })],
    ["a dropped connection", droppedConnection],
    ["a refusal (401)", () => errorReply(401, { error: { message: "Incorrect API key" } })],
  ])("%s pauses the queue and keeps the link and the item", async (_name, reply) => {
    const { detach, job, itemId } = await preparedLink("https://news.example/story");
    const before = await library.items.getItem(itemId);
    ai = libraryAiServiceOf(models());
    provider.reply("/responses", reply(), reply(), reply());
    queue.confirm([itemId]);
    expect(await job("enrich-link").triggerAndWait({ itemId })).toMatchObject({ ok: true, output: "provider-failure" });
    expect(queue.state).toMatchObject({ queuedItemIds: [itemId], pausedBy: "provider" });
    expect(await library.items.getItem(itemId)).toEqual(before);
    expect(logged.some((line) => line.includes("🔑 The AI provider refused; link improvements are paused."))).toBe(true);
    await detach();
  });

  test("a time-out keeps the link queued for the next search", async () => {
    const { detach, job, itemId } = await preparedLink("https://news.example/story");
    ai = libraryAiServiceOf(models());
    await library.items.changeItemWithFiles(itemId, [], (record) => ({
      ...record,
      content: { kind: "link", url: "https://news.example/slow" },
    }));
    queue.confirm([itemId]);
    expect(await job("enrich-link").triggerAndWait({ itemId }, { maxDurationMs: 100 })).toMatchObject({ ok: false, isTimeout: true });
    expect(queue.state.queuedItemIds).toEqual([itemId]);
    expect(logged.some((line) => line.includes("⏱️ Improving a link ran out of time; it stays."))).toBe(true);
    await detach();
  });
});

describe("refresh-linkedin-post", () => {
  function linkedinPost(text: string) {
    return newItem(
      {
        title: "Ana's bread",
        content: { kind: "post", platform: "linkedin", post: { author: "Ana", handle: "LinkedIn", text } },
        appearance: { dominantColor: DEFAULT_LINK_COLOUR },
        sourceAction: { href: "https://www.linkedin.com/posts/ana_bread-activity-1", label: "Open post on LinkedIn", provider: "linkedin" },
      },
      context,
    );
  }

  test.each([
    ["Proofed overnight | 1,204 comments on LinkedIn", true, "Proofed overnight"],
    ["Proofed overnight |12 comments on LinkedIn", true, "Proofed overnight"],
    ["Version 2.5 | 1.204 comments on LinkedIn", true, "Version 2.5"],
    ["Proofed overnight 1,204 comments on LinkedIn", true, "Proofed overnight 1,204 comments on LinkedIn"],
    ["Proofed overnight | 1 comment on LinkedIn", false, "Proofed overnight | 1 comment on LinkedIn"],
    ["Proofed overnight", false, "Proofed overnight"],
  ])("%j: found %s, text after the run %j", async (text, found, after) => {
    const { attach, detach, job } = setUp();
    const post = linkedinPost(text);
    await library.items.saveItems([post]);
    expect((await library.items.listOldLinkedinPostIds()).includes(post.id)).toBe(found);
    attach();
    if (found) {
      expect(await job("refresh-linkedin-post").triggerAndWait({ itemId: post.id })).toMatchObject({ ok: true });
      expect((await library.items.getItem(post.id))?.content).toMatchObject({ post: { text: after } });
    }
    await detach();
  });
});

describe("enrichable links", () => {
  test("the offer lists links decided without a model and posts read by their address, less those left out", async () => {
    const plain = newLinkItem("https://www.news.example/a", { url: "https://www.news.example/a", title: "A plain link" }, context);
    const named = newLinkItem("https://news.example/b", { url: "https://news.example/b", title: "A named site", siteName: "Kitchen News" }, context);
    const byModel = {
      ...newLinkItem("https://news.example/c", undefined, context),
      sourceClassification: { linkKind: "link", itemKind: "link", normalizedUrl: "https://news.example/c", confidence: 0.4, decidedBy: "model" },
    } as typeof plain;
    const queued = newLinkItem("https://news.example/d", undefined, context);
    const reel = newItem(
      {
        title: "A reel",
        content: { kind: "post", platform: "instagram", post: { author: "Ana", handle: "@chef.ana", text: "Focaccia" } },
        appearance: { dominantColor: DEFAULT_LINK_COLOUR },
        sourceAction: { href: "https://www.instagram.com/reel/Foc4ccia/", label: "Open post on Instagram", provider: "instagram" },
        sourceClassification: { linkKind: "instagram-post", itemKind: "post", normalizedUrl: "https://www.instagram.com/reel/Foc4ccia/", confidence: 1, decidedBy: "url", post: { shortcode: "Foc4ccia" } },
      },
      context,
    );
    const note = newTextItem("note", "Not a link", context);
    await library.items.saveItems([plain, named, byModel, queued, reel, note]);
    const offered = await enrichableLinks(library.items, [queued.id]);
    expect(offered.sort((a, b) => a.title.localeCompare(b.title))).toEqual([
      { id: named.id, title: "A named site", site: "Kitchen News" },
      { id: plain.id, title: "A plain link", site: "news.example" },
      { id: reel.id, title: "A reel", site: "instagram.com" },
    ]);
  });
});
