// Known platform links prepared end to end by link preparation with the real platform readers,
// every outside service served from 127.0.0.1: what each link becomes with AI off, that a
// failed read gives a plain link, and a post the model reads as a recipe.
import type { IncomingMessage, ServerResponse } from "node:http";
import { afterAll, beforeAll, beforeEach, describe, expect, test, vi } from "vitest";
import { installDomParser } from "../../test/html-dom";
import { html, startPageServer, type PageServer } from "../../test/page-server";
import { platformFetch, type PlatformFetch } from "../../test/platform-fetch";
import { responsesReply, startProviderServer, type ProviderServer } from "../../test/provider-server";
import { itemContentSchema } from "../../library/record/item-content";
import { createAiModels } from "../ai-models";
import { libraryAiServiceOf, type LibraryAiService } from "../library-ai-service";
import { buildLinkPreparation, type LinkPreparationSources } from "../links/link-preparation-service";
import { platformReaders } from "./platform-readers";

installDomParser();
process.env.TZ = "UTC";

const HOSTS = ["cdn.example", "api.github.com", "github.com", "www.youtube.com", "i.ytimg.com", "x.com", "www.linkedin.com", "open.spotify.com", "www.tiktok.com", "vm.tiktok.com", "www.pinterest.com", "www.google.com", "api.maps.test", "www.instagram.com"];
const TOKEN = "pk.platform-links";

let server: PageServer;
let provider: ProviderServer;
let network: PlatformFetch;

type Handler = (request: IncomingMessage, response: ServerResponse) => void;
const json =
  (body: unknown, status = 200): Handler =>
  (_q, r) =>
    r.writeHead(status, { "content-type": "application/json" }).end(JSON.stringify(body));
const meta = (facts: Record<string, string>) => html(`<html><head>${Object.entries(facts).map(([p, c]) => `<meta property="${p}" content="${c}">`).join("")}</head></html>`);

function routes() {
  const route = (address: string, handler: Handler) => {
    const url = new URL(address);
    server.route(`/${url.hostname}${url.pathname}${url.search}`, handler);
  };
  route("https://api.github.com/repos/ada/lamp", json({ name: "lamp", owner: { login: "ada", avatar_url: "https://avatars.example/ada.png" }, description: "A small lamp", stargazers_count: 3, forks_count: 1 }));
  route("https://api.github.com/repos/ada/lamp/languages", json({ C: 100 }));
  route("https://api.github.com/repos/ada/lamp/contributors?per_page=1&anon=true", json([{ login: "ada" }]));
  route("https://api.github.com/search/issues?q=repo%3Aada%2Flamp+is%3Aissue+is%3Aopen&per_page=1", json({ total_count: 2 }));
  route("https://api.github.com/repos/ada/lamp/issues/9", json({ title: "A change", number: 9, user: { login: "bo" }, comments: 0, created_at: "2024-01-01T00:00:00Z", state: "open", pull_request: {} }));
  route("https://www.youtube.com/oembed?url=https%3A%2F%2Fwww.youtube.com%2Fwatch%3Fv%3DdQw4w9WgXcQ&format=json", json({ title: "Knead less", author_name: "Baker", thumbnail_url: "https://pictures.example/k.jpg" }));
  route("https://www.youtube.com/watch?v=dQw4w9WgXcQ", html('<script>{"lengthSeconds":"65","shortDescription":"No-knead bread."}</script>'));
  route("https://x.com/jane/status/1", meta({ "og:title": "Jane Doe on X", "og:description": "Focaccia night: flour, water, oil, salt." }));
  route("https://www.linkedin.com/posts/only-article", html(`<script type="application/ld+json">${JSON.stringify({ "@type": "Article", headline: "An article", author: { name: "Ana" } })}</script>`));
  route("https://open.spotify.com/album/4aawyAB9vmqN3uQ7FjRGTy", meta({ "og:title": "Kind of Blue", "og:site_name": "Spotify" }));
  route("https://vm.tiktok.com/ZMprofile", (_q, r) => r.writeHead(302, { location: "/www.tiktok.com/@chef.ana" }).end());
  route("https://www.tiktok.com/@chef.ana", meta({ "og:title": "Chef Ana" }));
  route("https://www.pinterest.com/pin/111/", meta({ "og:title": "Tomato tart", "og:image": "https://pins.example/tart.jpg" }));
  route("https://www.google.com/maps/place/Louvre+Museum/@48.8606,2.3376,15z", html("<title>Louvre</title>"));
  route("https://www.instagram.com/reel/ABC/", meta({ "og:title": "Chef Ana (@chef.ana) • Instagram reel", "og:description": "Lemon pasta", "og:image": "https://cdn.example/small.jpg" }));
  route(
    "https://www.linkedin.com/posts/ana_activity-1",
    html(`<script type="application/ld+json">${JSON.stringify({ "@type": "SocialMediaPosting", articleBody: "We are hiring", author: { name: "Ana" }, image: { url: "https://media.example/p.jpg" } })}</script>`),
  );
  route(
    "https://www.tiktok.com/@chef.ana/video/123",
    html(
      `<script id="__UNIVERSAL_DATA_FOR_REHYDRATION__">${JSON.stringify({
        __DEFAULT_SCOPE__: { "webapp.video-detail": { itemInfo: { itemStruct: { desc: "Crispy rice", createTime: 1709629200, author: { uniqueId: "chef.ana", nickname: "Chef Ana" }, video: { cover: "https://tt.example/c.jpg", width: 720, height: 1280 } } } } },
      })}</script>`,
    ),
  );
  route("https://api.github.com/users/slow", json({ message: "You have exceeded a secondary rate limit" }, 403));
  route(
    "https://api.maps.test/search/searchbox/v1/forward?q=Louvre+Museum&limit=1&proximity=2.3376%2C48.8606&access_token=pk.platform-links",
    json({ features: [{ properties: { name: "Musée du Louvre", feature_type: "poi", poi_category: ["museum"], full_address: "Rue de Rivoli, Paris", coordinates: { latitude: 48.8607, longitude: 2.3377 } } }] }),
  );
}

function sources(): LinkPreparationSources {
  return {
    readAi: async () => libraryAiServiceOf(null),
    fetch: network.fetch,
    pictures: {
      prepareForModel: async (bytes) => ({ bytes, mediaType: "image/png", width: 800, height: 600 }),
      readColors: async () => ({ dominantColor: "#336699", palette: ["#336699"] }),
      readSize: async () => ({ width: 1, height: 1 }),
    },
    readMapsAccess: () => ({ origin: "https://api.maps.test", accessToken: TOKEN }),
    platforms: (services) =>
      platformReaders({
        ...services,
        endpoints: { githubApi: "https://api.github.com", youtube: "https://www.youtube.com", youtubePictures: "https://i.ytimg.com", tiktok: "https://www.tiktok.com" },
        timing: { sleep: async () => undefined, random: () => 0 },
      }),
    timing: { sleep: async () => undefined, random: () => 0 },
  };
}

const prepare = (ai: LibraryAiService, address: string) => buildLinkPreparation(ai, sources()).prepare(address);

beforeAll(async () => {
  server = await startPageServer();
  provider = await startProviderServer();
  routes();
});
afterAll(async () => {
  await server.close();
  await provider.close();
});
beforeEach(() => {
  network = platformFetch(server.origin, HOSTS);
  provider.reset();
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
});

describe("with AI off", () => {
  test.each([
    ["a GitHub repository", "https://github.com/ada/lamp", "github", "github", "ada/lamp"],
    ["a YouTube video", "https://www.youtube.com/watch?v=dQw4w9WgXcQ", "youtube-video", "video", "Knead less"],
    ["an X post", "https://x.com/jane/status/1", "x-post", "post", "Focaccia night: flour, water, oil, salt."],
    ["a Spotify album", "https://open.spotify.com/album/4aawyAB9vmqN3uQ7FjRGTy", "spotify", "spotify", "Kind of Blue"],
    ["a Pinterest pin", "https://www.pinterest.com/pin/111/", "pinterest-pin", "image", "Tomato tart"],
    ["a Google Maps place", "https://www.google.com/maps/place/Louvre+Museum/@48.8606,2.3376,15z", "maps-place", "place", "Louvre Museum"],
    ["an Instagram reel", "https://www.instagram.com/reel/ABC/", "instagram-post", "post", "Lemon pasta"],
    ["a LinkedIn post", "https://www.linkedin.com/posts/ana_activity-1", "linkedin-post", "post", "We are hiring"],
    ["a TikTok video", "https://www.tiktok.com/@chef.ana/video/123", "tiktok-post", "post", "Crispy rice"],
  ])("%s becomes its item", async (_case, address, linkKind, contentKind, title) => {
    const result = await prepare(libraryAiServiceOf(null), address);
    expect(result.classification).toMatchObject({ linkKind, decidedBy: "url" });
    expect(result.item?.content?.kind).toBe(contentKind);
    // The content is one of the stored forms, unchanged by their parsing.
    expect(itemContentSchema.parse(result.item?.content)).toEqual(result.item?.content);
    expect(result.item?.title).toBe(title);
    expect(result.enrichment).toBeUndefined();
  });

  test.each([
    ["a GitHub issue answered with a pull request", "https://github.com/ada/lamp/issues/9"],
    ["a GitHub discussion", "https://github.com/ada/lamp/discussions/3"],
    ["a LinkedIn page with only an article", "https://www.linkedin.com/posts/only-article"],
    ["a TikTok short link to a profile", "https://vm.tiktok.com/ZMprofile"],
    ["an Instagram post whose page is gone", "https://www.instagram.com/p/GONE/"],
  ])("%s is saved as a plain link", async (_case, address) => {
    const result = await prepare(libraryAiServiceOf(null), address);
    expect(result.classification).toMatchObject({ linkKind: "link", itemKind: "link", decidedBy: "url", confidence: 0 });
    expect(result.item).toBeUndefined();
  });

  test("the place keeps its parsed name, takes the found details, and its map addresses carry no token", async () => {
    const result = await prepare(libraryAiServiceOf(null), "https://www.google.com/maps/place/Louvre+Museum/@48.8606,2.3376,15z");
    expect(result.item?.content).toMatchObject({ kind: "place", place: { name: "Louvre Museum", category: "Museum", address: "Rue de Rivoli, Paris" } });
    expect(JSON.stringify(result)).not.toContain(TOKEN);
  });

  test("a GitHub rate-limit wait ends when the run is stopped", async () => {
    const run = new AbortController();
    setTimeout(() => run.abort(new Error("The run was stopped.")), 200);
    const started = Date.now();
    const result = await buildLinkPreparation(libraryAiServiceOf(null), sources(), run.signal).prepare("https://github.com/slow");
    expect(Date.now() - started).toBeLessThan(10_000);
    expect(result.classification).toMatchObject({ linkKind: "link", decidedBy: "url" });
  });

  test("no request leaves the stand-in hosts", async () => {
    await prepare(libraryAiServiceOf(null), "https://github.com/ada/lamp");
    expect(network.requests.every((request) => HOSTS.includes(new URL(request.url).hostname) || request.url.startsWith("https://avatars.example"))).toBe(true);
  });
});

describe("with AI on", () => {
  const models = () => createAiModels({ provider: "openai", apiKey: "sk-platform-test" }, { fetch: globalThis.fetch, baseUrls: provider.baseUrls });
  const recipe = {
    title: "Focaccia night",
    publication: null,
    author: "Jane Doe",
    publishedOn: null,
    minutes: 60,
    servings: { count: 4, label: "people", singularLabel: "person" },
    ingredients: [{ id: "flour", measures: [{ amount: 500, unit: "g", pluralUnit: null }], name: "flour", singularName: null, note: null, group: null }],
    method: ["Mix the {flour} with water."],
    notes: [],
    summary: null,
    selectedImageIndex: null,
    filledInByAi: true,
  };

  test("an X post the model reads as a recipe keeps its classification and carries the recipe", async () => {
    provider.reply("/responses", responsesReply(JSON.stringify({ kind: "recipe", confidence: 0.9 })), responsesReply(JSON.stringify(recipe)));
    const result = await prepare(libraryAiServiceOf(models()), "https://x.com/jane/status/1");
    expect(result.classification).toMatchObject({ linkKind: "x-post", decidedBy: "model" });
    expect(result.item).toMatchObject({ title: "Focaccia night", content: { kind: "recipe" } });
    expect(result.enrichment).toBe("enriched");
    expect(provider.requests).toHaveLength(2);
    expect(JSON.stringify(provider.requests.map((request) => request.body))).toContain("X post by Jane Doe (@jane)");
  });
});
