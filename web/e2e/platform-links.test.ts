// GitHub and YouTube links saved through quick capture in the real application with AI off,
// their API and video endpoints set to a stand-in server on 127.0.0.1: each ends as its
// repository or video item, and the library shows their cards.
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { Key } from "selenium-webdriver";
import { afterAll, beforeAll, expect, test } from "vitest";
import { endpointUrl } from "../enrichment/platforms/platform-endpoints";
import { html, picture, startPageServer, type PageHandler, type PageServer } from "../test/page-server";
import { inPage, pageLoaded, repoRoot, type RunningApp, startApp, waitFor } from "./app";
import { solidPng } from "./fixtures/solid-png";

const artifacts = join(repoRoot, "artifacts");
const VIDEO = "dQw4w9WgXcQ";

// Answers the connectivity check, so that the page counts as online.
class Probe {
  private server: Server | undefined;
  port = 0;

  async start(): Promise<void> {
    this.server = createServer((_req, res) => res.writeHead(204).end());
    await new Promise<void>((done) => this.server!.listen(0, "127.0.0.1", done));
    this.port = (this.server.address() as AddressInfo).port;
  }

  async stop(): Promise<void> {
    this.server?.closeAllConnections();
    await new Promise((done) => this.server?.close(done));
  }
}

const probe = new Probe();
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

async function ipc<T>(command: string, body: unknown): Promise<T> {
  return inPage<T>(
    app.driver,
    `const r = await fetch("ipc://localhost/" + args[0], { method: "POST", mode: "cors",
       headers: { "Content-Type": "application/json" }, body: JSON.stringify(args[1]) });
     const text = await r.text();
     return { ok: r.ok, value: text ? JSON.parse(text) : null };`,
    command,
    body,
  );
}

async function handleOf(page: string): Promise<string> {
  for (const handle of await app.driver.getAllWindowHandles()) {
    await app.driver.switchTo().window(handle);
    if ((await app.driver.getCurrentUrl()).includes(page)) return handle;
  }
  throw new Error(`No window shows ${page}`);
}

async function captureLink(address: string): Promise<void> {
  await app.driver.switchTo().window(mainHandle);
  await ipc("shell:event.emit_to", { target: "main", event: "tray://action", payload: "link" });
  await app.driver.switchTo().window(await handleOf("quick-capture"));
  await waitFor(async () => (await script<string | null>(`return document.querySelector("[data-capture-kind]")?.dataset.captureKind ?? null`)) === "link", "the link form");
  const field = await app.driver.findElement({ css: 'input[aria-label="Link to save"]' });
  await field.sendKeys(address, Key.ENTER);
  await app.driver.switchTo().window(mainHandle);
}

function savedFrom(address: string): { id: string; record: Record<string, any> } | undefined {
  const folder = join(app.home, "Quarn/items");
  if (!existsSync(folder)) return undefined;
  return readdirSync(folder)
    .filter((id) => existsSync(join(folder, id, "item.json")))
    .map((id) => ({ id, record: JSON.parse(readFileSync(join(folder, id, "item.json"), "utf8")) }))
    .find((item) => item.record.sourceAction?.href === address || item.record.content?.url === address);
}

async function screenshot(name: string): Promise<void> {
  mkdirSync(artifacts, { recursive: true });
  writeFileSync(join(artifacts, name), Buffer.from(await app.driver.takeScreenshot(), "base64"));
}

beforeAll(async () => {
  await probe.start();
  pages = await startPageServer();
  standIns();
  process.env.QUARN_PROBE_URL = `http://127.0.0.1:${probe.port}/generate_204`;
  // The stand-in pictures live on this computer.
  process.env.QUARN_HTTP_ALLOW_PRIVATE_ADDRESSES = "1";
  app = await startApp();
  await pageLoaded(app);
  await script(
    `localStorage.setItem("quarn.onboarding.finished", "true");
     for (const key of ["quarn.github-api-origin", "quarn.youtube-origin", "quarn.youtube-picture-origin"]) localStorage.setItem(key, JSON.stringify(arguments[0]));`,
    pages.origin,
  );
  await app.driver.navigate().refresh();
  await pageLoaded(app);
  mainHandle = await app.driver.getWindowHandle();
  await waitFor(
    async () => (await script<string | null>(`return document.querySelector("[data-library-page]")?.getAttribute("data-library-condition") ?? null`)) === "ready",
    "the library to open",
    60000,
  );
  await script('window.dispatchEvent(new Event("focus"));');
  await waitFor(async () => (await script<string>("return document.documentElement.dataset.quarnOnline")) === "true", "the page to be online", 10000);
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
  await screenshot("platform-links.png");
}, 180000);
