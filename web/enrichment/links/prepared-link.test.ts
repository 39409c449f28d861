import { describe, expect, test } from "vitest";
import { fromPage, itemPicture, pageFallback, plainLink, postDocument, type ProposedItem } from "./prepared-link";

describe("plainLink", () => {
  test.each([
    ["https://www.news.example/a", "fallback", "news.example"],
    ["https://blog.news.example/a", "url", "blog.news.example"],
    ["not a url", "fallback", "invalid-host"],
  ] as const)("%s decided by %s is titled %s", (address, decider, title) => {
    expect(plainLink(address, decider)).toEqual({
      classification: { linkKind: "link", itemKind: "link", normalizedUrl: address, confidence: 0, decidedBy: decider },
      preview: { url: address, title },
    });
  });
});

describe("itemPicture", () => {
  test.each<[string, ProposedItem, { src: string; alt?: string } | undefined]>([
    ["an article's image", { content: { kind: "article", article: { title: "T", markdown: "m", sourceUrl: "https://a.example", image: { src: "https://a.example/p.jpg", alt: "A" } } } as never }, { src: "https://a.example/p.jpg", alt: "A" }],
    ["a product's image with its name", { content: { kind: "product", product: { name: "Kettle", image: "https://s.example/k.jpg" } } as never }, { src: "https://s.example/k.jpg", alt: "Kettle" }],
    ["a product without an image", { content: { kind: "product", product: { name: "Kettle" } } as never }, undefined],
    ["a book's cover with its title", { content: { kind: "book", book: { title: "Dune", cover: "https://b.example/c.jpg" } } as never }, { src: "https://b.example/c.jpg", alt: "Dune" }],
    ["a place's light map with the item title", { title: "Café", content: { kind: "place", place: { coordinates: { latitude: 1, longitude: 2 }, mapsUrl: "https://maps.example/x", map: { light: "https://m/l.png", dark: "https://m/d.png" } } } as never }, { src: "https://m/l.png", alt: "Café" }],
    ["a post has none", { content: { kind: "post", platform: "x", post: { author: "A", handle: "@a", text: "t" } } as never }, undefined],
  ])("%s", (_name, item, expected) => {
    expect(itemPicture(item)).toEqual(expected);
  });
});

describe("fromPage", () => {
  const page = { url: "https://news.example/a", title: "Page title", description: "About", siteName: "News", image: { url: "https://news.example/og.jpg" }, structuredTypes: [] };

  test("the item's title and picture come before the page's", () => {
    const item = { title: "Item title", content: { kind: "book", book: { title: "Dune", cover: "https://b.example/c.jpg" } } } as ProposedItem;
    expect(fromPage({ linkKind: "book", itemKind: "book", normalizedUrl: page.url, confidence: 0.9, decidedBy: "model" }, page, item).preview).toEqual({
      url: page.url,
      title: "Item title",
      description: "About",
      image: "https://b.example/c.jpg",
      siteName: "News",
    });
  });

  test("the page fallback is a plain link over the page's preview", () => {
    expect(pageFallback({ url: "https://www.news.example/b", structuredTypes: [] }, "provider-failure")).toEqual({
      classification: { linkKind: "link", itemKind: "link", normalizedUrl: "https://www.news.example/b", confidence: 0, decidedBy: "fallback" },
      preview: { url: "https://www.news.example/b", title: "news.example" },
      enrichment: "provider-failure",
    });
  });
});

describe("the post document", () => {
  test("texts are escaped, blank parts dropped and pictures numbered", () => {
    const document = postDocument({
      url: "https://x.com/jane/status/1",
      platform: "X",
      title: 'Fish & "chips" <3',
      author: "Jane (@jane)",
      publication: "March 5, 2024",
      parts: [
        { label: "Caption", text: "Line one\nLine <two>" },
        { label: "Empty", text: "   " },
      ],
      pictures: ["https://cdn.example/a.jpg?x=1&y=2", undefined, "https://cdn.example/b.jpg"],
    });
    expect(document.html).toBe(
      "<article><h1>Fish &amp; &quot;chips&quot; &lt;3</h1><p>X post by Jane (@jane), March 5, 2024</p>" +
        "<section><h2>Caption</h2><p>Line one<br>Line &lt;two&gt;</p></section>" +
        '<img src="https://cdn.example/a.jpg?x=1&amp;y=2" alt="Picture 1 of the post"><img src="https://cdn.example/b.jpg" alt="Picture 2 of the post"></article>',
    );
    expect(document.page).toEqual({
      url: "https://x.com/jane/status/1",
      title: 'Fish & "chips" <3',
      description: "Caption: Line one\nLine <two>",
      siteName: "X",
      publishedOn: "March 5, 2024",
      image: { url: "https://cdn.example/a.jpg?x=1&y=2" },
      structuredTypes: [],
    });
  });

  test("without an author the byline is the platform's post; the description is cut to 2,000 characters", () => {
    const document = postDocument({ url: "https://p.example/1", platform: "Pinterest", parts: [{ label: "Caption", text: "x".repeat(3000) }], pictures: [] });
    expect(document.html.startsWith("<article><p>Pinterest post</p>")).toBe(true);
    expect(document.page.description).toHaveLength(2000);
  });
});
