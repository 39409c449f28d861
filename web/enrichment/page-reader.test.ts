import { afterAll, beforeAll, beforeEach, describe, expect, it, test } from "vitest";
import { installDomParser } from "../test/html-dom";
import { fetch as shellFetch, setShellTransport } from "../pages/shell";
import { useTestHost } from "../test/library-fixture";
import { html, redirect, startPageServer, type PageServer } from "../test/page-server";
import { PAGE_BODY_LIMIT_BYTES, PAGE_TOO_LARGE_MESSAGE } from "./capped-body";
import { PageReader, PageReaderSettings, pageRetryDelay, pageUserAgent, readDocumentFacts, readOpenGraphFacts } from "./page-reader";

installDomParser();

let server: PageServer;
let delays: number[];
const reader = () =>
  new PageReader({
    fetch: globalThis.fetch,
    random: () => 0.5,
    sleep: async (ms) => void delays.push(ms),
  });

beforeAll(async () => {
  server = await startPageServer();
});
afterAll(() => server.close());
beforeEach(() => {
  server.requests.length = 0;
  delays = [];
});

test.each([
  ["https://www.instagram.com/p/abc/", PageReaderSettings.previewBotUserAgent],
  ["https://instagram.com/p/abc/", PageReaderSettings.previewBotUserAgent],
  ["https://open.spotify.com/track/1", PageReaderSettings.previewBotUserAgent],
  ["https://maps.app.goo.gl/xyz", PageReaderSettings.previewBotUserAgent],
  ["https://example.com/p/abc/", PageReaderSettings.browserUserAgent],
  ["https://notinstagram.com/p/abc/", PageReaderSettings.browserUserAgent],
])("the user agent for %s", (address, agent) => {
  expect(pageUserAgent(address)).toBe(agent);
});

test("the back-off doubles from 500 ms, takes the random factor and stops at 5,000 ms", () => {
  expect([1, 2, 3].map((n) => pageRetryDelay(n, () => 0))).toEqual([500, 1000, 2000]);
  expect(pageRetryDelay(2, () => 0.5)).toBe(1500);
  expect(pageRetryDelay(4, () => 0.99)).toBe(5000);
});

describe("page fetch", () => {
  it("sends the page headers with the desktop agent and reads the final address after redirects", async () => {
    server.route("/start", (_q, r) => r.writeHead(302, { location: "/article" }).end());
    server.route("/article", html('<html><head><meta property="og:title" content="  A   title "></head></html>'));
    const document = await reader().readOgTags(`${server.origin}/start`);
    expect(document.page).toEqual({ url: `${server.origin}/article`, title: "A title", structuredTypes: [] });
    const first = server.requests[0];
    expect(first.method).toBe("GET");
    expect(first.headers.accept).toBe("text/html,application/xhtml+xml");
    expect(first.headers["accept-language"]).toBe("en-US,en;q=0.9");
    expect(first.headers["user-agent"]).toBe(PageReaderSettings.browserUserAgent);
  });

  it("retries every failure three times and fails with the last HTTP status", async () => {
    server.route("/down", html("no", 503));
    await expect(reader().readDocument(`${server.origin}/down`)).rejects.toThrow("The page returned HTTP 503.");
    expect(server.requests).toHaveLength(4);
    expect(delays).toEqual([750, 1500, 3000]);
  });

  it("gives the page once a later attempt answers", async () => {
    let calls = 0;
    server.route("/flaky", (_q, r) => {
      calls += 1;
      if (calls < 3) r.writeHead(500).end();
      else r.writeHead(200, { "content-type": "text/html" }).end("<title>Fine</title>");
    });
    expect((await reader().readDocument(`${server.origin}/flaky`)).page.title).toBe("Fine");
    expect(calls).toBe(3);
  });

  it("stops reading a page past the body limit and doesn't ask for it again", async () => {
    let sent = 0;
    server.route("/huge", (_q, r) => {
      r.writeHead(200, { "content-type": "text/html" });
      const chunk = "x".repeat(1_000_000);
      let closed = false;
      r.on("close", () => (closed = true));
      const push = () => {
        while (!closed && sent < 200 && r.write(chunk)) sent += 1;
        if (closed) return;
        if (sent < 200) r.once("drain", () => ((sent += 1), push()));
        else r.end();
      };
      push();
    });
    await expect(reader().readText(`${server.origin}/huge`)).rejects.toThrow(PAGE_TOO_LARGE_MESSAGE);
    expect(server.requests).toHaveLength(1);
    expect(delays).toEqual([]);
    // What the server wrote before the reading stopped: the limit and what the sockets hold.
    expect(sent * 1_000_000).toBeLessThan(PAGE_BODY_LIMIT_BYTES + 60_000_000);
  });
});

describe("page facts", () => {
  it("resolves a relative og:image against og:url", () => {
    const page = readOpenGraphFacts(
      '<meta property="og:url" content="https://site.example/posts/1"><meta property="og:image" content="../img/cover.jpg"><meta name="twitter:image:alt" content="A cover">',
      "https://other.example/x",
    );
    expect(page.url).toBe("https://site.example/posts/1");
    expect(page.image).toEqual({ url: "https://site.example/img/cover.jpg", alt: "A cover" });
  });

  it("falls back to the final address and to twitter tags", () => {
    const page = readOpenGraphFacts(
      '<meta property="og:url" content="http://[bad"><meta name="twitter:title" content="Tw"><meta name="og:title" content="  ">',
      "https://final.example/a",
    );
    expect(page).toMatchObject({ url: "https://final.example/a", title: "Tw" });
  });

  it("reads the types of the good JSON-LD script beside a broken one, graph entries included, sorted", () => {
    const page = readOpenGraphFacts(
      `<script type="application/ld+json">{"@type": broken</script>
       <script type="application/ld+json">[{"@graph":[{"@type":"WebPage"},{"@type":[" NewsArticle ",""]}]},{"@type":"Article"}]</script>`,
      "https://a.example/",
    );
    expect(page.structuredTypes).toEqual(["Article", "NewsArticle", "WebPage"]);
  });

  it("takes the publication time and site facts", () => {
    const page = readOpenGraphFacts(
      '<meta property="article:published_time" content="2026-01-02"><meta property="og:site_name" content="Site"><meta property="og:type" content="article"><title>Not used</title>',
      "https://a.example/",
    );
    expect(page).toEqual({ url: "https://a.example/", publishedOn: "2026-01-02", siteName: "Site", openGraphType: "article", structuredTypes: [] });
  });

  it("document facts fall back to the title element and the description meta", () => {
    const page = readDocumentFacts(
      '<title>\n  The   page </title><meta name="description" content="About it">',
      "https://a.example/",
    );
    expect(page).toMatchObject({ title: "The page", description: "About it" });
  });
});

describe("Instagram picture", () => {
  const post = () => `${server.origin}/p/abc/`;

  it("takes the https picture of the embed page, asked for with the preview agent", async () => {
    server.route("/p/abc/embed/captioned/", html('<img class="Other" src="https://x/1.jpg"><img class="EmbeddedMediaImage" src="https://cdn.example/full.jpg">'));
    const found = await reader().readInstagramImage({ html: "", page: { url: post(), structuredTypes: [] } }, post());
    expect(found).toBe("https://cdn.example/full.jpg");
    expect(server.requests[0].headers["user-agent"]).toBe(PageReaderSettings.previewBotUserAgent);
    expect(server.requests[0].headers.accept).toBe("text/html");
  });

  it("otherwise finds the uncropped address with the Open Graph file name that answers HEAD", async () => {
    server.route("/p/abc/embed/captioned/", html("", 404));
    server.route("/cdn/small/pic_n.jpg?stp=dst-jpg_c0.135.1080.1080a_s640x640", html("", 200));
    server.route("/cdn/gone/pic_n.jpg", html("", 404));
    server.route("/cdn/full/pic_n.jpg?x=1&y=2", html("", 200));
    // Served over http here; the finder looks for https addresses, so the fixture names them
    // with https and a fetch that maps them to the stand-in server.
    const origin = server.origin;
    const fetch = (input: string | URL | Request, init?: RequestInit) =>
      globalThis.fetch(String(input).replace("https://cdn.example", `${origin}/cdn`), init);
    const pageHtml = `<script>"https://cdn.example/small/pic_n.jpg?stp=dst-jpg_c0.135.1080.1080a_s640x640" 'https://cdn.example/gone/pic_n.jpg' https://cdn.example/full/pic_n.jpg?x=1&amp;y=2 https://cdn.example/full/pic_n.jpg?x=1&amp;y=2</script>`;
    const found = await new PageReader({ fetch }).readInstagramImage(
      { html: pageHtml, page: { url: post(), image: { url: "https://scontent.example/v/pic_n.jpg?stp=c1.2.3.4" }, structuredTypes: [] } },
      post(),
    );
    expect(found).toBe("https://cdn.example/full/pic_n.jpg?x=1&y=2");
    const heads = server.requests.filter((r) => r.method === "HEAD").map((r) => r.path);
    expect(heads).toEqual(["/cdn/gone/pic_n.jpg", "/cdn/full/pic_n.jpg?x=1&y=2"]);
  });

  it("gives none when the embed request fails", async () => {
    const fetch = async () => {
      throw new TypeError("error sending request");
    };
    const found = await new PageReader({ fetch }).readInstagramImage(
      { html: "https://a/pic.jpg", page: { url: post(), image: { url: "https://a/pic.jpg" }, structuredTypes: [] } },
      post(),
    );
    expect(found).toBeUndefined();
  });
});

describe("redirects through the shell's HTTP plug-in", () => {
  const host = useTestHost();
  const shellReader = () => new PageReader({ fetch: shellFetch, random: () => 0.5, sleep: async (ms) => void delays.push(ms) });

  beforeAll(() => {
    server.route("/private/saved", html("<title>The saved page</title>"));
    server.route("/private/moved", redirect("/private/saved", 301));
    // The first address stands for a public page; the loopback address it sends the reader to
    // stands for a private host (a router, a printer).
    server.route("/public/redirecting", (_request, response) => {
      response.writeHead(302, { location: `${server.origin}/private/router` });
      response.end();
    });
    server.route("/private/router", html("<title>The router's admin page</title>"));
  });
  beforeEach(() => setShellTransport({ kind: "test-host", url: host.url }));

  test("the saved address itself may be private, and is read", async () => {
    const document = await shellReader().readDocument(`${server.origin}/private/saved`);
    expect(document.page).toMatchObject({ title: "The saved page", url: `${server.origin}/private/saved` });
  });

  test("a redirect to a private address is refused on every attempt: the page behind it is never asked for", async () => {
    await expect(shellReader().readDocument(`${server.origin}/public/redirecting`)).rejects.toThrow(/error sending request/);
    expect(server.requests.map((request) => request.path)).toEqual(Array(4).fill("/public/redirecting"));
  });

  test("a redirect within the saved private host is refused as well", async () => {
    await expect(shellReader().readDocument(`${server.origin}/private/moved`)).rejects.toThrow(/error sending request/);
    expect(server.requests.map((request) => request.path)).not.toContain("/private/saved");
  });
});
