// GitHub and YouTube links saved through quick capture in the real application with AI off,
// their API and video endpoints set to a stand-in server on 127.0.0.1: each ends as its
// repository or video item, and the library shows their cards.
import { Key } from "selenium-webdriver";
import { afterAll, beforeAll, expect, test } from "vitest";
import { endpointUrl } from "../enrichment/platforms/platform-endpoints";
import { html, picture, startPageServer, type PageHandler, type PageServer } from "../test/page-server";
import { pageLoaded, type RunningApp, startApp, waitFor, writePageStorage } from "./app";
import { solidPng } from "./fixtures/solid-png";
import { libraryReady, openQuickCapture, pageOnline, savedItems } from "./library-pages";
import { ProbeServer } from "./probe-server";
import { screenshot } from "./screens";

const VIDEO = "dQw4w9WgXcQ";

const probe = new ProbeServer();
let pages: PageServer;
let app: RunningApp;
let mainHandle: string;

const script = <T>(body: string, ...args: unknown[]): Promise<T> => app.driver.executeScript(body, ...args) as Promise<T>;
const json =
  (body: unknown): PageHandler =>
  (_q, r) =>
    r.writeHead(200, { "content-type": "application/json" }).end(JSON.stringify(body));

function route(address: string, handler: PageHandler): void {
  const url = new URL(address);
  pages.route(url.pathname + url.search, handler);
}

function standIns(): void {
  const origin = pages.origin;
  route(`${origin}/repos/ada/lamp`, json({ name: "lamp", owner: { login: "ada", avatar_url: `${origin}/avatars/ada.png` }, description: "A small desk lamp that dims with the daylight.", stargazers_count: 1234, forks_count: 56 }));
  route(`${origin}/repos/ada/lamp/languages`, json({ TypeScript: 9000, Rust: 3000 }));
  route(endpointUrl(origin, "/repos/ada/lamp/contributors", { per_page: "1", anon: "true" }), (_q, r) =>
    r.writeHead(200, { "content-type": "application/json", link: `<${origin}/repositories/1/contributors?per_page=1&anon=true&page=12>; rel="last"` }).end("[{}]"),
  );
  route(endpointUrl(origin, "/search/issues", { q: "repo:ada/lamp is:issue is:open", per_page: "1" }), json({ total_count: 7 }));
  pages.route("/avatars/ada.png", picture(solidPng(96, 96, [40, 90, 160])));
  const watch = endpointUrl(origin, "/watch", { v: VIDEO });
  route(endpointUrl(origin, "/oembed", { url: watch, format: "json" }), json({ title: "No-knead bread in five minutes", author_name: "Kitchen Ana", thumbnail_url: `${origin}/thumbs/bread.png`, thumbnail_width: 480, thumbnail_height: 360 }));
  route(watch, html('<html><body><script>var data = {"lengthSeconds":"3725","shortDescription":"Flour, water, salt and time."};</script></body></html>'));
  pages.route("/thumbs/bread.png", picture(solidPng(480, 360, [200, 150, 80])));
}

async function captureLink(address: string): Promise<void> {
  await app.driver.switchTo().window(mainHandle);
  await openQuickCapture(app, "link");
  const field = await app.driver.findElement({ css: 'input[aria-label="Link to save"]' });
  await field.sendKeys(address, Key.ENTER);
  await app.driver.switchTo().window(mainHandle);
}

const savedFrom = (address: string) => savedItems(app).find((item) => item.record.sourceAction?.href === address || item.record.content?.url === address);

beforeAll(async () => {
  await probe.start();
  pages = await startPageServer();
  standIns();
  process.env.QUARN_PROBE_URL = probe.url;
  // The stand-in pictures live on this computer.
  process.env.QUARN_HTTP_ALLOW_PRIVATE_ADDRESSES = "1";
  const origins = ["quarn.github-api-origin", "quarn.youtube-origin", "quarn.youtube-picture-origin"].map((key) => [key, JSON.stringify(pages.origin)]);
  app = await startApp((home) => writePageStorage(home, Object.fromEntries(origins)));
  await pageLoaded(app);
  mainHandle = await app.driver.getWindowHandle();
  await libraryReady(app);
  await pageOnline(app);
}, 120000);

afterAll(async () => {
  await app?.stop();
  await pages?.close();
  await probe.stop();
  delete process.env.QUARN_PROBE_URL;
  delete process.env.QUARN_HTTP_ALLOW_PRIVATE_ADDRESSES;
});

test("a GitHub repository link ends as the repository with its stats and languages", async () => {
  const address = "https://github.com/ada/lamp";
  await captureLink(address);
  await waitFor(async () => savedFrom(address)?.record.content?.kind === "github", "the prepared repository", 30000);
  const { record } = savedFrom(address)!;
  expect(record.title).toBe("ada/lamp");
  expect(record.content).toMatchObject({
    kind: "github",
    subtype: "repository",
    repository: {
      owner: "ada",
      repository: "lamp",
      description: "A small desk lamp that dims with the daylight.",
      stats: { contributors: 12, issues: 7, stars: 1234, forks: 56 },
      languages: [
        { name: "TypeScript", bytes: 9000 },
        { name: "Rust", bytes: 3000 },
      ],
    },
  });
  expect(record.sourceClassification).toMatchObject({ linkKind: "github", decidedBy: "url" });
  expect(record.sourceAction).toMatchObject({ href: address, label: "View on GitHub" });
  const asked = pages.requests.filter((request) => request.path.startsWith("/repos/ada/lamp") || request.path.startsWith("/search/issues"));
  expect(asked).toHaveLength(4);
  expect(asked.every((request) => request.headers["user-agent"] === "Quarn")).toBe(true);
});

test("a YouTube link ends as the video with its channel, poster and duration", async () => {
  const address = `https://www.youtube.com/watch?v=${VIDEO}`;
  await captureLink(address);
  await waitFor(async () => savedFrom(address)?.record.content?.kind === "video", "the prepared video", 30000);
  const { record } = savedFrom(address)!;
  expect(record.title).toBe("No-knead bread in five minutes");
  expect(record.content.video).toMatchObject({ title: "No-knead bread in five minutes", creator: "Kitchen Ana", duration: "1:02:05", source: "YouTube", youtubeId: VIDEO, isShort: false });
  expect(record.sourceAction).toMatchObject({ label: "Watch on YouTube" });
  // The poster is then kept among the item's files, and the card shows it.
  await waitFor(async () => String(savedFrom(address)?.record.content.video.poster).startsWith("files/media-"), "the video's poster kept", 60000);
  await waitFor(
    async () => script<boolean>(`return [...document.images].filter((img) => decodeURIComponent(img.src).includes("/files/media-") && img.complete && img.naturalWidth > 0).length >= 1`),
    "the video card to show its kept poster",
    20000,
  );
  await new Promise((r) => setTimeout(r, 2000));
  await screenshot(app, "platform-links.png");
}, 180000);
