import { afterAll, beforeAll, beforeEach, describe, expect, it, test } from "vitest";
import { recognizeLink } from "../../library/sources/link-recognisers";
import type { SourceClassification } from "../../library/sources/source-classification";
import { installDomParser } from "../../test/html-dom";
import { html, startPageServer, type PageServer } from "../../test/page-server";
import { platformFetch, type PlatformFetch } from "../../test/platform-fetch";
import { recordingSteps, type RecordingSteps } from "../../test/platform-steps";
import { PageReader } from "../page-reader";
import { platformReaders, type PlatformReaders } from "./platform-readers";
import { decodedText, titleFromText } from "./post-text";

installDomParser();
process.env.TZ = "UTC";

const HOSTS = ["x.com", "www.instagram.com", "www.linkedin.com", "open.spotify.com", "www.tiktok.com", "vm.tiktok.com", "www.pinterest.com", "recipes.example", "captions.example"];

let server: PageServer;
let network: PlatformFetch;
let readers: PlatformReaders;
let steps: RecordingSteps;

const meta = (facts: Record<string, string>) =>
  Object.entries(facts)
    .map(([property, content]) => `<meta property="${property}" content="${content}">`)
    .join("");
const page = (facts: Record<string, string>, body = "") => html(`<html><head>${meta(facts)}</head><body>${body}</body></html>`);
const ldJson = (...blocks: string[]) => blocks.map((block) => `<script type="application/ld+json">${block}</script>`).join("");

function classify(address: string): SourceClassification {
  const classification = recognizeLink(address);
  if (!classification) throw new Error(`not recognised: ${address}`);
  return classification;
}

beforeAll(async () => {
  server = await startPageServer();
});
afterAll(() => server.close());
beforeEach(() => {
  network = platformFetch(server.origin, HOSTS);
  steps = recordingSteps(true);
  const timing = { sleep: async () => undefined };
  readers = platformReaders({
    fetch: network.fetch,
    pages: new PageReader({ fetch: network.fetch, ...timing }),
    mapsAccess: { origin: server.origin },
    endpoints: { githubApi: server.origin, youtube: server.origin, youtubePictures: server.origin, tiktok: "https://www.tiktok.com" },
    timing,
  });
});

describe("page texts", () => {
  it("decodes entities a second time, so a caption written &amp;amp; in the page ends as &", () => {
    expect(decodedText("Fish &amp; chips &lt;3 &quot;today&quot;")).toBe('Fish & chips <3 "today"');
    expect(decodedText("  two\n\n lines  ")).toBe("two lines");
    expect(decodedText(" &nbsp; ")).toBeUndefined();
  });

  test.each([
    ["a line of 300 characters", "a".repeat(300), "a".repeat(120)],
    ["only the first line", "  Lemon pasta  \nfor two", "Lemon pasta"],
    ["an empty first line", "\nsecond", "Post by Ana"],
  ])("the post title takes %s", (_case, text, title) => {
    expect(titleFromText(text, "Ana")).toBe(title);
  });
});

describe("X posts", () => {
  it("reads author and text from a title with a count, the name, ' on X' and a quoted sentence", async () => {
    server.route("/x.com/jane/status/1", page({ "og:title": "(3) Jane Doe on X: “I moved my garden indoors.”", "og:image": "https://pbs.example/a.jpg", "og:site_name": "X (formerly Twitter)" }));
    const result = await readers.steps.prepareSocialLink(classify("https://x.com/jane/status/1"), steps);
    expect(result.item).toEqual({
      title: "I moved my garden indoors.",
      content: {
        kind: "post",
        platform: "x",
        post: { author: "Jane Doe", handle: "@jane", text: "I moved my garden indoors.", ogImage: { src: "https://pbs.example/a.jpg", alt: "Post by Jane Doe" } },
      },
    });
    expect(result.preview).toEqual({ url: "https://x.com/jane/status/1", title: "(3) Jane Doe on X: “I moved my garden indoors.”", image: "https://pbs.example/a.jpg", siteName: "X (formerly Twitter)" });
    expect(steps.documents).toHaveLength(1);
    expect(steps.documents[0].html).toContain("<p>X post by Jane Doe (@jane)</p><section><h2>Caption</h2><p>I moved my garden indoors.</p></section>");
    expect(steps.documents[0].page).toMatchObject({ siteName: "X", image: { url: "https://pbs.example/a.jpg" } });
  });

  it("falls back to the user name without title and description", async () => {
    server.route("/x.com/jane/status/2", page({}));
    const result = await readers.steps.prepareSocialLink(classify("https://x.com/jane/status/2"), steps);
    expect(result.item?.content).toEqual({ kind: "post", platform: "x", post: { author: "jane", handle: "@jane", text: "Post by jane" } });
    expect(result.item?.title).toBe("Post by jane");
  });

  it("takes the description as text and the published time as date, and fails with the page", async () => {
    server.route("/x.com/jane/status/3", page({ "og:title": "Jane Doe on Twitter", "og:description": "Fish &amp;amp; chips", "article:published_time": "2024-03-05" }));
    const result = await readers.steps.prepareSocialLink(classify("https://twitter.com/jane/status/3"), steps);
    expect(result.item?.content).toMatchObject({ post: { author: "Jane Doe", text: "Fish & chips", date: "2024-03-05" } });
    await expect(readers.steps.prepareSocialLink(classify("https://x.com/jane/status/404"), steps)).rejects.toThrow("The page returned HTTP 404.");
  });
});

describe("Instagram posts", () => {
  it("reads handle, date and caption from a reel's description and the full-size picture from the embed page", async () => {
    server.route(
      "/www.instagram.com/reel/ABC/",
      page({
        "og:title": "Chef Ana on Instagram: “Lemon pasta for two.”",
        "og:description": "12 likes, 3 comments - chef.ana on March 5, 2024: “Lemon pasta for two.”.",
        "og:image": "https://cdn.example/small.jpg",
        "og:image:alt": "A bowl of pasta",
      }),
    );
    server.route("/www.instagram.com/reel/ABC/embed/captioned/", html('<img class="EmbeddedMediaImage" src="https://cdn.example/full.jpg">'));
    const result = await readers.steps.prepareSocialLink(classify("https://www.instagram.com/reel/ABC/"), steps);
    expect(result.item).toEqual({
      title: "Lemon pasta for two.",
      content: {
        kind: "post",
        platform: "instagram",
        post: { author: "Chef Ana", handle: "@chef.ana", text: "Lemon pasta for two.", date: "March 5, 2024", image: { src: "https://cdn.example/full.jpg", alt: "A bowl of pasta" } },
      },
    });
    expect(result.preview.image).toBe("https://cdn.example/full.jpg");
    expect(steps.documents[0].html).toContain("Instagram post by Chef Ana (@chef.ana), March 5, 2024");
  });

  it("reads the name and handle of a '(@' title", async () => {
    server.route("/www.instagram.com/p/DEF/", page({ "og:title": "Ana Lima (@ana_lima) • Instagram photos and videos", "og:description": "Sunday market" }));
    const result = await readers.steps.prepareSocialLink(classify("https://www.instagram.com/p/DEF/"), steps);
    expect(result.item?.content).toMatchObject({ post: { author: "Ana Lima", handle: "@ana_lima", text: "Sunday market" } });
  });

  it("takes the handle from the page's own address", async () => {
    server.route("/www.instagram.com/p/GHI/", page({ "og:url": "https://www.instagram.com/bo.bakes/p/GHI/", "og:description": "Rye loaf" }));
    const result = await readers.steps.prepareSocialLink(classify("https://www.instagram.com/p/GHI/"), steps);
    expect(result.item?.content).toMatchObject({ post: { author: "bo.bakes", handle: "@bo.bakes" } });
    expect(result.preview.url).toBe("https://www.instagram.com/bo.bakes/p/GHI/");
  });

  it("names author and handle 'Instagram' when nothing tells the handle", async () => {
    server.route("/www.instagram.com/p/JKL/", page({ "og:title": "Instagram" }));
    const result = await readers.steps.prepareSocialLink(classify("https://www.instagram.com/p/JKL/"), steps);
    expect(result.item?.content).toMatchObject({ post: { author: "Instagram", handle: "Instagram", text: "Post by Instagram" } });
  });
});

describe("LinkedIn posts", () => {
  const address = "https://www.linkedin.com/posts/ana_activity-1";
  const posting = {
    "@context": "https://schema.org",
    "@type": "SocialMediaPosting",
    datePublished: "2024-03-05T09:00:00Z",
    articleBody: "Hiring\u00a0now: two ﬁtters\nApply below | 1,204 comments on LinkedIn",
    author: { name: " Ana Lima ", image: { url: "https://media.example/ana.jpg" } },
    image: [{ url: "https://media.example/post.jpg" }],
    sharedContent: { headline: "Jobs at Lima & Co\nMore", author: { name: " Lima & Co " } },
  };

  it("reads the first posting of the JSON-LD, skipping a broken block", async () => {
    server.route("/www.linkedin.com/posts/ana_activity-1", page({ "og:title": "Ignored" }, ldJson("{broken", JSON.stringify({ "@graph": [{ "@type": "WebPage" }, posting] }))));
    const result = await readers.steps.prepareSocialLink(classify(address), steps);
    expect(result.item).toEqual({
      title: "Hiring now: two fitters",
      content: {
        kind: "post",
        platform: "linkedin",
        post: {
          author: "Ana Lima",
          handle: "LinkedIn",
          text: "Hiring now: two fitters\nApply below | 1,204 comments on LinkedIn",
          avatar: "https://media.example/ana.jpg",
          date: "March 5, 2024",
          image: { src: "https://media.example/post.jpg", alt: "Post by Ana Lima" },
          article: { title: "Jobs at Lima & Co", source: "Lima & Co" },
        },
      },
    });
    expect(result.preview).toEqual({
      url: address,
      title: "Hiring now: two fitters",
      description: "Hiring now: two fitters\nApply below | 1,204 comments on LinkedIn",
      image: "https://media.example/post.jpg",
      siteName: "LinkedIn",
    });
    expect(steps.documents).toHaveLength(0);
  });

  it("marks a video post and gives its thumbnail with its size", async () => {
    const video = { "@type": "VideoObject", description: "Our workshop", thumbnailUrl: "https://media.example/thumb.jpg", width: 1280, height: 720, creator: { name: "Bo" } };
    server.route("/www.linkedin.com/posts/bo_activity-2", page({}, ldJson(JSON.stringify(video))));
    const result = await readers.steps.prepareSocialLink(classify("https://www.linkedin.com/posts/bo_activity-2"), steps);
    expect(result.item?.content).toMatchObject({
      post: { author: "Bo", text: "Our workshop", isVideo: true, image: { src: "https://media.example/thumb.jpg", width: 1280, height: 720, alt: "Post by Bo" } },
    });
  });

  test.each([
    ["only an Article", { "@type": "Article", headline: "An article", author: { name: "Ana" } }],
    ["a posting without a person", { "@type": "SocialMediaPosting", articleBody: "Hello" }],
    ["a posting of the wrong form", { "@type": "SocialMediaPosting", articleBody: 12, author: { name: "Ana" } }],
  ])("fails for a page with %s", async (_case, entry) => {
    const path = `/posts/case-${_case.length}`;
    server.route(`/www.linkedin.com${path}`, page({ "og:title": "A page" }, ldJson(JSON.stringify(entry))));
    await expect(readers.steps.prepareSocialLink(classify(`https://www.linkedin.com${path}`), steps)).rejects.toThrow("The LinkedIn page has no post.");
  });
});

describe("Spotify pages", () => {
  it("reads title, description and artwork, with no recipe check", async () => {
    server.route("/open.spotify.com/album/4aawyAB9vmqN3uQ7FjRGTy", page({ "og:title": "Kind of Blue", "og:description": "Miles Davis · Album · 1959", "og:image": "https://art.example/kob.jpg", "og:site_name": "Spotify" }));
    const result = await readers.steps.prepareSocialLink(classify("https://open.spotify.com/album/4aawyAB9vmqN3uQ7FjRGTy"), steps);
    expect(result.item).toEqual({
      title: "Kind of Blue",
      content: { kind: "spotify", spotify: { subtype: "album", title: "Kind of Blue", description: "Miles Davis · Album · 1959", artwork: "https://art.example/kob.jpg" } },
    });
    expect(result.preview).toEqual({ url: "https://open.spotify.com/album/4aawyAB9vmqN3uQ7FjRGTy", title: "Kind of Blue", description: "Miles Davis · Album · 1959", image: "https://art.example/kob.jpg", siteName: "Spotify" });
    expect(steps.documents).toHaveLength(0);
  });

  it("is titled Spotify without a page title", async () => {
    server.route("/open.spotify.com/track/4aawyAB9vmqN3uQ7FjRGTz", page({}));
    const result = await readers.steps.prepareSocialLink(classify("https://open.spotify.com/track/4aawyAB9vmqN3uQ7FjRGTz"), steps);
    expect(result.item?.title).toBe("Spotify");
  });
});

describe("TikTok posts", () => {
  const data = (itemStruct: unknown) =>
    `<script id="__UNIVERSAL_DATA_FOR_REHYDRATION__" type="application/json">${JSON.stringify({ __DEFAULT_SCOPE__: { "webapp.video-detail": { itemInfo: { itemStruct } } } })}</script>`;
  const videoPost = {
    desc: " Crispy rice in 10 minutes ",
    createTime: "1709629200",
    author: { uniqueId: "chef.ana", nickname: " Chef Ana " },
    video: { cover: "https://tt.example/cover.jpg", width: 720, height: 1280, subtitleInfos: [{ Url: "https://captions.example/en.srt", Format: "srt" }, { Url: "https://captions.example/en.vtt", Format: "webvtt" }] },
    diversificationLabels: ["Food", "Cooking"],
    suggestedWords: ["crispy rice recipe"],
    stickersOnItem: [{ stickerText: ["Step 1", "Step 2"] }],
  };

  it("reads a video post and gives the recipe check its five parts, the transcript read through the public-only fetch", async () => {
    server.route("/www.tiktok.com/@chef.ana/video/123", html(data(videoPost)));
    server.route("/captions.example/en.vtt", (_q, r) => r.writeHead(200, { "content-type": "text/vtt" }).end("WEBVTT\r\n\r\n1\r\n00:00:01.000 --> 00:00:02.000\r\nFirst rinse the rice\n\n2\n00:00:02.000 --> 00:00:03.000\n  then fry it  \n"));
    const result = await readers.steps.prepareTiktokPost(classify("https://www.tiktok.com/@chef.ana/video/123"), steps);
    expect(result.item).toEqual({
      title: "Crispy rice in 10 minutes",
      content: {
        kind: "post",
        platform: "tiktok",
        post: {
          author: "Chef Ana",
          handle: "@chef.ana",
          text: "Crispy rice in 10 minutes",
          format: "video",
          date: "March 5, 2024",
          image: { src: "https://tt.example/cover.jpg", width: 720, height: 1280, alt: "Crispy rice in 10 minutes" },
        },
      },
    });
    expect(result.preview).toEqual({ url: "https://www.tiktok.com/@chef.ana/video/123", title: "Crispy rice in 10 minutes", description: "Crispy rice in 10 minutes", image: "https://tt.example/cover.jpg", siteName: "TikTok" });
    const document = steps.documents[0];
    expect(document.page.description).toBe(
      "Caption: Crispy rice in 10 minutes\n\nWords on screen: Step 1\nStep 2\n\nWhat's said in the video: First rinse the rice\nthen fry it\n\nTikTok's labels: Food, Cooking\n\nSearches TikTok suggests for it: crispy rice recipe",
    );
    expect(document.html).toContain("<p>TikTok post by Chef Ana (@chef.ana), March 5, 2024</p>");
    expect(document.html).toContain('<img src="https://tt.example/cover.jpg" alt="Picture 1 of the post">');
    const subtitle = network.requests.find((request) => request.url === "https://captions.example/en.vtt");
    expect(subtitle?.publicOnly).toBe(true);
    expect(network.requests.find((request) => request.url.includes("/video/123"))?.publicOnly).toBe(false);
  });

  it("reads no transcript with AI off", async () => {
    steps.aiOn = false;
    server.route("/www.tiktok.com/@chef.ana/video/124", html(data(videoPost)));
    await readers.steps.prepareTiktokPost(classify("https://www.tiktok.com/@chef.ana/video/124"), steps);
    expect(network.requests.some((request) => request.url.includes("captions.example"))).toBe(false);
  });

  it("uses a photo post's first photo as picture and lists every photo for the recipe check", async () => {
    const photoPost = {
      desc: "",
      author: { uniqueId: "bo" },
      video: { cover: "https://tt.example/ignored.jpg" },
      imagePost: { images: [{ imageURL: { urlList: ["https://tt.example/p1.jpg", "https://tt.example/p1b.jpg"] }, imageWidth: 1080, imageHeight: 1440 }, { imageURL: { urlList: ["https://tt.example/p2.jpg"] } }] },
    };
    server.route("/www.tiktok.com/@bo/video/200", html(data(photoPost)));
    const result = await readers.steps.prepareTiktokPost(classify("https://www.tiktok.com/@bo/photo/200"), steps);
    expect(result.item?.title).toBe("Post by bo");
    expect(result.item?.content).toMatchObject({ post: { author: "bo", format: "photo", text: "", image: { src: "https://tt.example/p1.jpg", width: 1080, height: 1440, alt: "Post by bo" } } });
    expect(result.preview.description).toBeUndefined();
    expect(steps.documents[0].html).toContain('<img src="https://tt.example/p1.jpg" alt="Picture 1 of the post"><img src="https://tt.example/p2.jpg" alt="Picture 2 of the post">');
  });

  it("follows a short link to its post", async () => {
    server.route("/vm.tiktok.com/ZMabc", (_q, r) => r.writeHead(301, { location: "/www.tiktok.com/@chef.ana/video/125" }).end());
    server.route("/www.tiktok.com/@chef.ana/video/125", html(data(videoPost)));
    const result = await readers.steps.prepareTiktokPost(classify("https://vm.tiktok.com/ZMabc/"), steps);
    expect(result.classification).toMatchObject({ linkKind: "tiktok-post", normalizedUrl: "https://www.tiktok.com/@chef.ana/video/125", post: { handle: "chef.ana", id: "125" } });
  });

  it("fails for a short link that leads to a profile", async () => {
    server.route("/vm.tiktok.com/ZMprofile", (_q, r) => r.writeHead(302, { location: "/www.tiktok.com/@chef.ana" }).end());
    server.route("/www.tiktok.com/@chef.ana", page({ "og:title": "Chef Ana" }));
    await expect(readers.steps.prepareTiktokPost(classify("https://vm.tiktok.com/ZMprofile/"), steps)).rejects.toThrow("The TikTok short link doesn't lead to a post.");
  });

  it("fails for a page without the post data", async () => {
    server.route("/www.tiktok.com/@chef.ana/video/126", page({ "og:title": "TikTok" }, '<script id="__UNIVERSAL_DATA_FOR_REHYDRATION__">{"__DEFAULT_SCOPE__":{}}</script>'));
    await expect(readers.steps.prepareTiktokPost(classify("https://www.tiktok.com/@chef.ana/video/126"), steps)).rejects.toThrow("The TikTok page has no post.");
  });
});

describe("Pinterest pins", () => {
  it("saves the pin's picture and lets the recipe check read the source page through the public-only fetch", async () => {
    server.route(
      "/www.pinterest.com/pin/111/",
      page({ "og:title": "Tomato tart", "og:description": "Summer tart", "og:image": "https://pins.example/tart.jpg", "pinterestapp:source": "https://recipes.example/tart" }),
    );
    server.route("/recipes.example/tart", html("<title>Tomato tart recipe</title><h1>Tomato tart</h1>"));
    const result = await readers.steps.preparePinterestPin(classify("https://www.pinterest.com/pin/111/"), steps);
    expect(result.item).toEqual({ title: "Tomato tart", content: { kind: "image", src: "https://pins.example/tart.jpg", alt: "Summer tart" } });
    expect(result.preview).toMatchObject({ url: "https://www.pinterest.com/pin/111/", title: "Tomato tart", image: "https://pins.example/tart.jpg" });
    expect(steps.documents[0].page).toMatchObject({ url: "https://recipes.example/tart", title: "Tomato tart recipe" });
    expect(network.requests.find((request) => request.url === "https://recipes.example/tart")?.publicOnly).toBe(true);
  });

  it("falls back to the pin's own page when the source cannot be read", async () => {
    server.route("/www.pinterest.com/pin/112/", page({ "og:title": "Soup", "og:description": "Green soup", "og:image": "https://pins.example/soup.jpg", "pinterestapp:source": "https://recipes.example/gone" }));
    await readers.steps.preparePinterestPin(classify("https://www.pinterest.com/pin/112/"), steps);
    expect(steps.documents[0].page).toEqual({
      url: "https://www.pinterest.com/pin/112/",
      title: "Soup",
      description: "Caption: Green soup",
      siteName: "Pinterest",
      image: { url: "https://pins.example/soup.jpg" },
      structuredTypes: [],
    });
  });

  it("gives a plain link decided by the address for a pin without a picture", async () => {
    server.route("/www.pinterest.com/pin/113/", page({ "og:title": "A board" }));
    const result = await readers.steps.preparePinterestPin(classify("https://www.pinterest.com/pin/113/"), steps);
    expect(result.item).toBeUndefined();
    expect(result.classification).toMatchObject({ linkKind: "link", decidedBy: "url" });
    expect(steps.documents).toHaveLength(0);
  });
});
