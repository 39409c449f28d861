import { describe, expect, test } from "vitest";
import { installDomParser } from "../test/html-dom";
import { parseHtmlDocument } from "./html-document";
import { buildEvidence, candidatePictures, evidenceText, isContentPicture, type ImageCandidate } from "./page-evidence";
import type { PageDocument } from "./page-reader";
import { WebImageFetchError } from "./web-picture-fetch";

installDomParser();

const doc = (html: string, page: Partial<PageDocument["page"]> = {}): PageDocument => ({
  html,
  page: { url: "https://site.example/posts/1", structuredTypes: [], ...page },
});

describe("content pictures", () => {
  test.each([
    ['<img src="a.jpg" width="100" height="100">', false],
    ['<img src="a.jpg" width="100">', true],
    ['<img src="a.jpg" width="129" height="100">', true],
    ['<img src="a.jpg" class="site-logo">', false],
    ['<img src="a.jpg" class="logotype">', true],
    ['<img src="/img/logo.png">', false],
    ['<img src="/img/logos.png">', true],
    ['<div class="share_bar"><img src="a.jpg"></div>', false],
    ['<div id="x"><img src="a.jpg" alt="User avatar"></div>', false],
    ['<div class="hero"><div class="icon"><span><img src="a.jpg"></span></div></div>', false],
    ['<nav><img src="a.jpg"></nav>', false],
    ['<button><img src="a.jpg"></button>', false],
    ['<figure><img src="a.jpg" alt="A bowl of soup"></figure>', true],
  ])("%s counts: %s", (markup, counts) => {
    const img = parseHtmlDocument(`<body>${markup}</body>`).querySelector("img")!;
    expect(isContentPicture(img)).toBe(counts);
  });
});

describe("building the evidence", () => {
  test("the longer of two article elements is the main content, with only the five attributes kept", () => {
    const short = "s".repeat(200);
    const long = "l".repeat(900);
    const evidence = buildEvidence(
      doc(`<body><article class="a"><p>${short}</p></article><article id="b" data-x="1"><p style="x">${long}</p><a href="/x" onclick="y" title="t">more</a>
      <!-- a comment --><script>var a = 1;</script><div hidden>gone</div><span aria-hidden="true">gone too</span></article></body>`),
      "article",
    );
    expect(evidence.html).toBe(`<article><p>${long}</p><a href="/x" title="t">more</a> </article>`);
  });

  test("a broken JSON-LD block is skipped, and the Article of a graph is the matching entry", () => {
    const evidence = buildEvidence(
      doc(`<script type="application/ld+json">{nope</script>
        <script type="application/ld+json">{"@context":"https://schema.org","@graph":[{"@type":"WebPage","name":"W"},{"@type":"Article","headline":"H","image":{"url":"/hero.jpg"}}]}</script><body><p>x</p></body>`),
      "article",
    );
    expect(evidence.structuredData).toBe('[{"@type":"Article","headline":"H","image":{"url":"/hero.jpg"}}]');
    expect(evidence.imageCandidates).toEqual([{ url: "https://site.example/hero.jpg", source: "structured-data" }]);
  });

  test("candidates: Open Graph first, the same address from the content listed once, srcset's largest, fragments removed", () => {
    const evidence = buildEvidence(
      doc(
        `<body><main>
          <img src="https://cdn.example/og.jpg#top" alt="again">
          <img srcset="/s.jpg 320w, /l.jpg 1280w, /m.jpg 640w" src="/fallback.jpg" alt=" The  dish ">
          <picture><source srcset="/p1.jpg 1x, /p2.jpg 2x"><img src="/p.jpg"></picture>
          <img data-src="/lazy.jpg" src="data:image/gif;base64,R0lG">
          <img src="javascript:alert(1)">
        </main><aside><img src="/aside.jpg"></aside></body>`,
        { image: { url: "https://cdn.example/og.jpg", alt: "Cover" } },
      ),
      "recipe",
    );
    expect(evidence.imageCandidates).toEqual([
      { url: "https://cdn.example/og.jpg", alt: "Cover", source: "open-graph" },
      { url: "https://site.example/l.jpg", alt: "The dish", source: "content" },
      { url: "https://site.example/p2.jpg", source: "content" },
      { url: "https://site.example/lazy.jpg", source: "content" },
      { url: "https://site.example/aside.jpg", source: "content" },
    ]);
  });

  test("collection stops at twelve candidates", () => {
    const imgs = Array.from({ length: 20 }, (_, i) => `<img src="/p${i}.jpg">`).join("");
    expect(buildEvidence(doc(`<body><main>${imgs}</main></body>`), "product").imageCandidates).toHaveLength(12);
  });

  test("a quote page has no image candidates", () => {
    const evidence = buildEvidence(doc('<body><main><img src="/p.jpg"></main></body>', { image: { url: "https://a/og.jpg" } }), "quote");
    expect(evidence.imageCandidates).toEqual([]);
  });

  test("event types match in any case; the HTML is cut to 60,000 characters", () => {
    const evidence = buildEvidence(
      doc(`<script type="application/ld+json">[{"@type":["MusicEvent"],"name":"Gig"},{"@type":"Thing"}]</script><body><p>${"word ".repeat(20_000)}</p></body>`),
      "event",
    );
    expect(evidence.structuredData).toBe('[{"@type":["MusicEvent"],"name":"Gig"}]');
    expect(evidence.html.length).toBe(60_000);
  });

  test("the evidence text", () => {
    const evidence = buildEvidence(doc("<body><p>Hi</p></body>", { title: "T", siteName: "S" }), "book");
    expect(evidenceText(evidence)).toBe(
      [
        "Metadata:",
        '{"url":"https://site.example/posts/1","title":"T","description":null,"siteName":"S","publishedOn":null}',
        "",
        "Relevant structured data:",
        "None",
        "",
        "Cleaned page HTML:",
        "<body><p>Hi</p></body>",
      ].join("\n"),
    );
  });
});

describe("candidate pictures", () => {
  const candidate = (n: number): ImageCandidate => ({ url: `https://p.example/${n}.jpg`, source: "content" });
  const sizes: Record<string, number> = { "1": 800, "2": 150, "4": 200, "5": 1000, "6": 900, "7": 700, "8": 600 };

  test("small pictures and failures are dropped, a challenged one is kept without a picture, five remain", async () => {
    const kept = await candidatePictures([1, 2, 3, 4, 9, 5, 6, 7, 8].map(candidate), {
      fetch: globalThis.fetch,
      download: async (_fetch, address, timeoutMs) => {
        expect(timeoutMs).toBe(3000);
        const n = address.match(/(\d+)\.jpg/)![1];
        if (n === "3") throw new WebImageFetchError("The remote server returned HTTP 403.", { status: 403, challenged: true });
        if (n === "9") throw new WebImageFetchError("The remote server returned HTTP 404.", { status: 404 });
        return { bytes: new Uint8Array([Number(n)]), mediaType: "image/jpeg" };
      },
      prepareForModel: async (bytes) => {
        const edge = sizes[String(bytes[0])];
        return { bytes, mediaType: "image/jpeg", width: edge, height: edge / 2 };
      },
    });
    expect(kept.map((c) => [c.url.match(/(\d+)\.jpg/)![1], c.picture ? "picture" : "none"])).toEqual([
      ["1", "picture"],
      ["3", "none"],
      ["4", "picture"],
      ["5", "picture"],
      ["6", "picture"],
    ]);
  });
});
