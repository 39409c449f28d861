// A link saved through quick capture in the real application, prepared against a page server on
// 127.0.0.1: with AI off it ends as a link item with the page's title; saved offline it waits and
// finishes once the network is back; with a local AI provider on it ends as an article whose
// picture is then kept among the item's files.
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { existsSync } from "node:fs";
import { join } from "node:path";
import { Key } from "selenium-webdriver";
import { afterAll, beforeAll, expect, test } from "vitest";
import { html, picture, startPageServer, streamedBody, type PageServer } from "../test/page-server";
import { embeddingReply, responsesReply, type StandInReply } from "../test/provider-server";
import { pageLoaded, type RunningApp, startApp, waitFor } from "./app";
import { solidPng } from "./fixtures/solid-png";
import { KeyringBus } from "./keyring-bus";
import { libraryReady, openQuickCapture, pageOnline, savedItems, useAiProvider } from "./library-pages";
import { ProbeServer } from "./probe-server";
import { screenshot } from "./screens";

function articlePage(title: string): string {
  const paragraphs = Array.from({ length: 6 }, (_, n) => `<p>Paragraph ${n + 1}: a long rise gives the dough time to build flavour, and a hot oven gives it a crust.</p>`).join("");
  return `<!doctype html><html><head><title>${title}</title>
    <meta property="og:title" content="${title}">
    <meta property="og:description" content="Why a long rise makes a better loaf.">
    <meta property="og:site_name" content="Kitchen News">
    <meta property="og:type" content="article">
    <meta property="og:image" content="/loaf.png">
    </head><body><main><article><h1>${title}</h1>${paragraphs}</article></main></body></html>`;
}

const articleAnswer = {
  title: "Slow bread, explained",
  publication: null,
  author: "Mia Baker",
  publishedOn: null,
  markdown: "A long rise gives the dough time to build flavour, and a hot oven gives it a crust. ".repeat(6),
  summary: "Why a long rise makes a better loaf.",
  selectedImageIndex: 0,
};

// The AI provider stand-in answers by what it is asked: the link's kind, the article, and
// embeddings; anything else gets an answer that fits no task.
class ProviderStandIn {
  private server: Server | undefined;
  readonly asked: string[] = [];
  origin = "";

  async start(): Promise<void> {
    this.server = createServer((req, res) => {
      const chunks: Buffer[] = [];
      req.on("data", (chunk: Buffer) => chunks.push(chunk));
      req.on("end", () => {
        const text = Buffer.concat(chunks).toString();
        const path = req.url ?? "/";
        let reply: StandInReply;
        if (path.endsWith("/embeddings")) {
          reply = embeddingReply(Array.from({ length: 512 }, (_, i) => i / 512));
        } else if (text.includes("Someone saved a link")) {
          this.asked.push("classify");
          reply = responsesReply(JSON.stringify({ kind: "article", confidence: 0.95 }));
        } else if (text.includes("Removing everything that isn't the article")) {
          this.asked.push("extract");
          reply = responsesReply(JSON.stringify(articleAnswer));
        } else {
          reply = responsesReply('{"answer":"2"}');
        }
        res.writeHead(reply.status ?? 200, { "Content-Type": "application/json" }).end(reply.text ?? JSON.stringify(reply.json));
      });
    });
    await new Promise<void>((done) => this.server!.listen(0, "127.0.0.1", done));
    this.origin = `http://127.0.0.1:${(this.server.address() as AddressInfo).port}`;
  }

  async stop(): Promise<void> {
    this.server?.closeAllConnections();
    await new Promise((done) => this.server?.close(done));
  }
}

// Hostile answers: 1 MB of markup repeated, plain or as a gzip bomb, and a picture whose PNG
// header names 2,000 by 2,000 pixels followed by zeros, as a gzip bomb.
const markup = new TextEncoder().encode("<div><span>a</span></div>".repeat(40_000));
const pngHead = Buffer.from("89504e470d0a1a0a0000000d49484452000007d0000007d00806000000", "hex");
const pageBomb = streamedBody("text/html", markup, 400_000_000, { gzip: true });
const pictureBomb = streamedBody("image/png", new Uint8Array(1_000_000), 400_000_000, { gzip: true, head: pngHead });

const bus = new KeyringBus();
const provider = new ProviderStandIn();
const probe = new ProbeServer();
let pages: PageServer;
let app: RunningApp;
let mainHandle: string;

const script = <T>(body: string, ...args: unknown[]): Promise<T> => app.driver.executeScript(body, ...args) as Promise<T>;

async function toMain(): Promise<void> {
  await app.driver.switchTo().window(mainHandle);
}

// The link typed into quick capture, opened from the tray, and saved with Enter.
async function captureLink(address: string): Promise<void> {
  await toMain();
  await openQuickCapture(app, "link");
  const field = await app.driver.findElement({ css: 'input[aria-label="Link to save"]' });
  await field.sendKeys(address, Key.ENTER);
  await toMain();
}

const savedFrom = (address: string) => savedItems(app).find((item) => item.record.sourceAction?.href === address || item.record.content?.url === address);

async function online(expected: boolean): Promise<void> {
  await toMain();
  await pageOnline(app, expected);
}

beforeAll(async () => {
  await bus.start();
  await provider.start();
  await probe.start();
  pages = await startPageServer();
  pages.route("/loaf.png", picture(solidPng(480, 320, [176, 112, 48])));
  for (const name of ["plain", "offline", "with-ai"]) pages.route(`/${name}`, html(articlePage(`Slow bread at home (${name})`)));
  pages.route("/page-bomb", pageBomb.handler);
  pages.route("/bomb-picture", html('<!doctype html><html><head><title>A bomb picture</title><meta property="og:image" content="/bomb.png"></head><body></body></html>'));
  pages.route("/bomb.png", pictureBomb.handler);
  process.env.DBUS_SESSION_BUS_ADDRESS = bus.address;
  process.env.QUARN_PROBE_URL = probe.url;
  // The stand-in pages and pictures live on this computer.
  process.env.QUARN_HTTP_ALLOW_PRIVATE_ADDRESSES = "1";
  app = await startApp();
  await pageLoaded(app);
  mainHandle = await app.driver.getWindowHandle();
  await libraryReady(app);
  await online(true);
}, 120000);

afterAll(async () => {
  await app?.stop();
  await pages?.close();
  await provider.stop();
  await probe.stop();
  bus.stop();
  delete process.env.DBUS_SESSION_BUS_ADDRESS;
  delete process.env.QUARN_PROBE_URL;
  delete process.env.QUARN_HTTP_ALLOW_PRIVATE_ADDRESSES;
});

test("with AI off a captured link ends as a link item with the page's title", async () => {
  const address = `${pages.origin}/plain`;
  await captureLink(address);
  await waitFor(async () => savedFrom(address)?.record.title === "Slow bread at home (plain)", "the prepared link", 30000);
  const { record } = savedFrom(address)!;
  expect(record.content).toMatchObject({ kind: "link", url: address, siteName: "Kitchen News", description: "Why a long rise makes a better loaf." });
  expect(record.sourceClassification).toMatchObject({ linkKind: "link", decidedBy: "fallback" });
  // The preview picture's colours came from the page's picture.
  expect(record.appearance.dominantColor).toMatch(/^#[0-9a-f]{6}$/);
  expect(provider.asked).toEqual([]);
});

test("a link captured offline waits and finishes once the network is back", async () => {
  const address = `${pages.origin}/offline`;
  probe.up = false;
  await online(false);
  await captureLink(address);
  await new Promise((r) => setTimeout(r, 3000));
  expect(savedFrom(address)?.record.title).not.toBe("Slow bread at home (offline)");
  expect(pages.requests.some((request) => request.path === "/offline")).toBe(false);
  probe.up = true;
  await online(true);
  await waitFor(async () => savedFrom(address)?.record.title === "Slow bread at home (offline)", "the link prepared after reconnecting", 30000);
  expect(savedFrom(address)!.record.content.kind).toBe("link");
});

const prepared = (address: string) => {
  const saved = savedFrom(address);
  return saved !== undefined && saved.record.preparationState === undefined && saved.record.sourceClassification !== undefined;
};

test.each([
  ["a page gzip bomb", "/page-bomb", pageBomb],
])("%s is read once, up to the limit, and the link ends as a plain link", async (_what, path, body) => {
  const address = `${pages.origin}${path}`;
  await captureLink(address);
  await waitFor(async () => prepared(address), "the prepared link", 60000);
  expect(savedFrom(address)!.record).toMatchObject({ content: { kind: "link", url: address }, sourceClassification: { decidedBy: "fallback" } });
  await waitFor(async () => body.counts.closed, "the reading to stop", 60000);
  expect(body.counts.requests).toBe(1);
  expect(await script<number>("return 1 + 1")).toBe(2);
});

test("a preview picture that is a gzip bomb is read up to its limit for the preview and once to be kept, and stays a web address", async () => {
  const address = `${pages.origin}/bomb-picture`;
  await captureLink(address);
  await waitFor(async () => prepared(address), "the prepared link", 60000);
  expect(savedFrom(address)!.record).toMatchObject({ title: "A bomb picture", content: { kind: "link", image: `${pages.origin}/bomb.png` } });
  // The preview's read, and keep-item-media's, which gives the address up for this page's life.
  await waitFor(async () => pictureBomb.counts.requests === 2 && pictureBomb.counts.closed, "both reads of the picture to stop", 60000);
  expect(savedFrom(address)!.record.content.image).toBe(`${pages.origin}/bomb.png`);
  expect(await script<number>("return 1 + 1")).toBe(2);
});

test("with a local AI provider on, a captured link ends as an article whose picture is kept as an item file", async () => {
  await useAiProvider(app, "openai", "sk-e2e-links", `${provider.origin}/v1`);
  await online(true);
  const address = `${pages.origin}/with-ai`;
  await captureLink(address);
  await waitFor(async () => savedFrom(address)?.record.content?.kind === "article", "the prepared article", 60000);
  const { id, record } = savedFrom(address)!;
  expect(provider.asked.slice(0, 2)).toEqual(["classify", "extract"]);
  expect(record).toMatchObject({
    title: "Slow bread, explained",
    summary: "Why a long rise makes a better loaf.",
    content: { kind: "article", article: { title: "Slow bread, explained", author: "Mia Baker", publication: "Kitchen News" } },
    sourceClassification: { linkKind: "article", decidedBy: "model" },
  });
  await waitFor(async () => String(savedFrom(address)?.record.content.article.image?.src ?? "").startsWith("files/media-"), "the article's picture kept", 60000);
  const kept = savedFrom(address)!.record.content.article.image.src as string;
  expect(existsSync(join(app.home, "Quarn/items", id, kept))).toBe(true);
  // The card shows the kept picture once the item queries are read again.
  await waitFor(
    async () => script<boolean>(`return [...document.images].some((img) => decodeURIComponent(img.src).endsWith(arguments[0]) && img.complete && img.naturalWidth > 0)`, `${id}/${kept}`),
    "the card to show the kept picture",
    20000,
  );
  await new Promise((r) => setTimeout(r, 1500)); // past the picture's paint
  await screenshot(app, "link-preparation-article.png");
});
