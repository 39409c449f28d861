import { afterAll, beforeAll, beforeEach, describe, expect, it, test } from "vitest";
import { installDomParser } from "../../test/html-dom";
import { html, startPageServer, type PageHandler, type PageServer } from "../../test/page-server";
import { platformFetch, type PlatformFetch } from "../../test/platform-fetch";
import { PageReaderSettings } from "../page-reader";
import { endpointUrl } from "./platform-endpoints";
import { YouTubeLoader, videoDuration, youTubePostDocument, youTubeResult } from "./youtube-loader";
import type { ClassificationOf } from "./platform-steps";

installDomParser();

let server: PageServer;
let network: PlatformFetch;

const json =
  (body: unknown, status = 200): PageHandler =>
  (_q, r) =>
    r.writeHead(status, { "content-type": "application/json" }).end(JSON.stringify(body));
const status = (code: number): PageHandler => (_q, r) => r.writeHead(code).end();

const loader = () => new YouTubeLoader({ fetch: network.fetch, origin: server.origin, pictureOrigin: server.origin });

function routeVideo(id: string, oembed: PageHandler, watch: PageHandler, short: PageHandler) {
  const watchUrl = endpointUrl(server.origin, "/watch", { v: id });
  const oembedUrl = new URL(endpointUrl(server.origin, "/oembed", { url: watchUrl, format: "json" }));
  server.route(oembedUrl.pathname + oembedUrl.search, oembed);
  server.route(`/watch?v=${id}`, watch);
  server.route(`/vi/${id}/oardefault.jpg`, short);
}

const landscape = {
  title: "Pan bread",
  author_name: "Kitchen Ana",
  thumbnail_url: "https://pictures.example/hq.jpg",
  thumbnail_width: 480,
  thumbnail_height: 360,
};
const watchPage = (entries: string) => html(`<html><head><meta property="og:description" content="From the page"></head><body><script>var p = {${entries}};</script></body></html>`);

beforeAll(async () => {
  server = await startPageServer();
});
afterAll(() => server.close());
beforeEach(() => {
  network = platformFetch(server.origin);
});

test.each([
  [3725, "1:02:05"],
  [65, "1:05"],
  [59, "0:59"],
  [3600, "1:00:00"],
  [undefined, ""],
  [0, ""],
  [2 ** 60, ""],
])("a length of %s seconds reads %j", (seconds, duration) => {
  expect(videoDuration(seconds)).toBe(duration);
});

describe("load", () => {
  it("reads the video from oEmbed and the watch page's description and length", async () => {
    routeVideo("aaaaaaaaaaa", json(landscape), watchPage('"lengthSeconds":"3725","shortDescription":"Flour, water \\u0026 salt.\\nBake it."'), status(404));
    const loaded = await loader().load("aaaaaaaaaaa");
    expect(loaded).toEqual({
      title: "Pan bread",
      description: "Flour, water & salt.\nBake it.",
      thumbnail: { url: "https://pictures.example/hq.jpg", width: 480, height: 360 },
      content: {
        title: "Pan bread",
        creator: "Kitchen Ana",
        poster: "https://pictures.example/hq.jpg",
        duration: "1:02:05",
        source: "YouTube",
        youtubeId: "aaaaaaaaaaa",
        isShort: false,
      },
      isShort: false,
    });
    const watch = network.requests.find((request) => request.url.includes("/watch?"));
    expect(watch?.headers.get("user-agent")).toBe(PageReaderSettings.browserUserAgent);
    expect(watch?.headers.get("accept-language")).toBe("en-US,en;q=0.9");
    expect(network.requests.find((request) => request.url.includes("oardefault"))?.method).toBe("HEAD");
  });

  it("gives a Short the upright short-form poster though its oEmbed picture is landscape", async () => {
    routeVideo("bbbbbbbbbbb", json(landscape), watchPage('"lengthSeconds":"42"'), status(200));
    const loaded = await loader().load("bbbbbbbbbbb");
    expect(loaded.isShort).toBe(true);
    expect(loaded.thumbnail).toEqual({ url: `${server.origin}/vi/bbbbbbbbbbb/oardefault.jpg`, width: 720, height: 1280 });
    expect(loaded.content.poster).toBe(loaded.thumbnail.url);
    expect(loaded.description).toBe("From the page");
  });

  it("counts a failing watch page as empty: no description, no duration", async () => {
    routeVideo("ccccccccccc", json(landscape), html("busy", 503), status(404));
    const loaded = await loader().load("ccccccccccc");
    expect(loaded.description).toBe("");
    expect(loaded.content.duration).toBe("");
  });

  it("fails when oEmbed refuses the video", async () => {
    routeVideo("ddddddddddd", json({ error: "Unauthorized" }, 401), watchPage(""), status(404));
    await expect(loader().load("ddddddddddd")).rejects.toThrow("YouTube oEmbed returned HTTP 401; the video may be private or removed.");
  });

  test.each([
    ["an empty title", { ...landscape, title: "" }],
    ["no channel", { ...landscape, author_name: undefined }],
    ["a picture that is not an address", { ...landscape, thumbnail_url: "hq.jpg" }],
    ["a width that is not a positive integer", { ...landscape, thumbnail_width: 0 }],
  ])("fails for an oEmbed answer with %s", async (_case, body) => {
    const id = `e${"x".repeat(9)}${_case.length % 10}`;
    routeVideo(id, json(body), watchPage(""), status(404));
    await expect(loader().load(id)).rejects.toThrow();
  });
});

describe("result", () => {
  it("builds the video item, the preview and the post document", async () => {
    routeVideo("fffffffffff", json(landscape), watchPage('"shortDescription":"Knead <well> & rest."'), status(404));
    const classification: ClassificationOf<"youtube-video"> = {
      normalizedUrl: "https://www.youtube.com/watch?v=fffffffffff",
      linkKind: "youtube-video",
      itemKind: "video",
      confidence: 1,
      decidedBy: "url",
      youtube: { id: "fffffffffff" },
    };
    const loaded = await loader().load("fffffffffff");
    const result = youTubeResult(classification, loaded);
    expect(result.item).toEqual({ title: "Pan bread", content: { kind: "video", video: loaded.content } });
    expect(result.preview).toEqual({
      url: "https://www.youtube.com/watch?v=fffffffffff",
      title: "Pan bread",
      description: "Knead <well> & rest.",
      image: "https://pictures.example/hq.jpg",
      siteName: "YouTube",
    });
    const document = youTubePostDocument(classification, loaded);
    expect(document.html).toBe(
      '<article><h1>Pan bread</h1><p>YouTube post by Kitchen Ana</p><section><h2>Description</h2><p>Knead &lt;well&gt; &amp; rest.</p></section><img src="https://pictures.example/hq.jpg" alt="Picture 1 of the post"></article>',
    );
    expect(document.page).toEqual({
      url: "https://www.youtube.com/watch?v=fffffffffff",
      title: "Pan bread",
      description: "Description: Knead <well> & rest.",
      siteName: "YouTube",
      image: { url: "https://pictures.example/hq.jpg" },
      structuredTypes: [],
    });
  });
});
