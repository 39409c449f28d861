// A link captured online in the real application: saved at once as a preparing row, then read
// from a page served on 127.0.0.1 and finished as its item, the display following along.
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { Key } from "selenium-webdriver";
import { afterAll, beforeAll, expect, test } from "vitest";
import { pageLoaded, type RunningApp, startApp, waitFor, windowShowing } from "./app";
import { libraryReady, openQuickCapture, savedItems } from "./library-pages";
import { contextMenuOn } from "./menu-helpers";

const page = `<!doctype html>
<html lang="en"><head>
<meta charset="utf-8">
<title>Slow Reading, a Field Guide</title>
<meta property="og:title" content="Slow Reading, a Field Guide">
<meta property="og:description" content="Why a page read twice stays with you.">
<meta property="og:site_name" content="Margins">
</head><body><article><h1>Slow Reading, a Field Guide</h1>
<p>Read it once for the story, and once more for the way it is told.</p>
</article></body></html>`;

let server: Server;
let port = 0;
const requests: string[] = [];
let app: RunningApp;

const script = <T>(body: string, ...args: unknown[]): Promise<T> => app.driver.executeScript(body, ...args) as Promise<T>;

const items = () => savedItems(app);
const handleOf = (page: string) => windowShowing(app, page);

beforeAll(async () => {
  server = createServer((request, response) => {
    requests.push(request.url ?? "");
    if (request.url === "/generate_204") {
      response.writeHead(204, { Connection: "close" });
      response.end();
    } else if (request.url === "/articles/slow-reading") {
      response.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
      response.end(page);
    } else {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise<void>((done) => server.listen(0, "127.0.0.1", () => done()));
  port = (server.address() as AddressInfo).port;
  process.env.QUARN_PROBE_URL = `http://127.0.0.1:${port}/generate_204`;
  app = await startApp();
  await pageLoaded(app);
  await libraryReady(app);
});

afterAll(async () => {
  await app?.stop();
  server?.closeAllConnections();
  await new Promise<void>((done) => server.close(() => done()));
  delete process.env.QUARN_PROBE_URL;
});

let main = "";
const address = () => `http://127.0.0.1:${port}/articles/slow-reading`;
const withAddress = () => items().filter((i) => i.record.content?.url === address() || i.record.sourceAction?.href === address());

// The link typed into the quick-capture panel, opened from the tray, and saved with Enter.
async function saveLink(link: string, { typed = true } = {}): Promise<void> {
  await app.driver.switchTo().window(main);
  await openQuickCapture(app, "link");
  const field = await app.driver.findElement({ css: 'input[aria-label="Link to save"]' });
  if (typed) await field.sendKeys(link);
  else
    await script(
      `const field = arguments[0]; Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, arguments[1]);
       field.dispatchEvent(new Event("input", { bubbles: true }));`,
      field,
      link,
    );
  await field.sendKeys(Key.ENTER);
}

async function hudTitle(): Promise<string | null> {
  await app.driver.switchTo().window(await handleOf("capture-hud"));
  return script<string | null>(`return document.querySelector("[data-hud-title]")?.textContent ?? null`);
}

test("a link saved online is read from its page and finishes as its item", async () => {
  main = await app.driver.getWindowHandle();
  await saveLink(address());

  const saved = () => withAddress()[0];
  await waitFor(async () => saved() !== undefined, "the link in ~/Quarn/items", 20000);
  await waitFor(async () => saved()!.record.title === "Slow Reading, a Field Guide" && !saved()!.record.preparationState, "the link to be prepared from its page", 30000);
  expect(requests).toContain("/articles/slow-reading");
  const item = saved()!.record;
  expect(item.content.kind).toBe("link");
  expect(item.content.url).toBe(address());

  // The display ends saved, and the library lists the item under its page's title.
  await app.driver.switchTo().window(await handleOf("capture-hud"));
  await waitFor(async () => (await script<string | null>(`return document.querySelector("[data-hud-card]")?.dataset.state ?? null`)) !== "working", "the display to finish");
  await app.driver.switchTo().window(main);
  await waitFor(
    async () => await script<boolean>(`return [...document.querySelectorAll("[data-library-item-id]")].some((card) => (card.textContent ?? "").includes("Slow Reading, a Field Guide") || (card.getAttribute("aria-label") ?? "").includes("Slow Reading, a Field Guide"))`),
    "the card with the page's title",
    20000,
  );
});

test("the same link saved again is already in Quarn; once it is in the trash it is saved anew", async () => {
  await saveLink(address());
  await waitFor(async () => (await hudTitle()) === "Already in Quarn", "the display to say the link is already saved", 20000);
  expect(withAddress()).toHaveLength(1);

  const first = withAddress()[0].id;
  await app.driver.switchTo().window(main);
  await contextMenuOn(app, first, "Move to Trash");
  await waitFor(async () => withAddress()[0]?.record.status === "trash", "the link in the trash", 20000);

  // After the context menu's pointer actions WebKitWebDriver types ":" as ";", so the page fills the field.
  await saveLink(address(), { typed: false });
  await waitFor(async () => withAddress().length === 2, "a new item for the link", 20000);
  const again = withAddress().find((i) => i.id !== first)!;
  expect(again.record.status).not.toBe("trash");
  await waitFor(async () => (await hudTitle()) === "Saved to Quarn", "the display to say it is saved");
});
