// A link captured online in the real application: saved at once as a preparing row, then read
// from a page served on 127.0.0.1 and finished as its item, the display following along.
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { join } from "node:path";
import { Key } from "selenium-webdriver";
import { afterAll, beforeAll, expect, test } from "vitest";
import { pageLoaded, type RunningApp, startApp, waitFor } from "./app";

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

function items(): { id: string; record: Record<string, any> }[] {
  const folder = join(app.home, "Quarn/items");
  if (!existsSync(folder)) return [];
  return readdirSync(folder)
    .filter((id) => existsSync(join(folder, id, "item.json")))
    .map((id) => ({ id, record: JSON.parse(readFileSync(join(folder, id, "item.json"), "utf8")) }));
}

async function handleOf(label: string): Promise<string> {
  for (const handle of await app.driver.getAllWindowHandles()) {
    await app.driver.switchTo().window(handle);
    if ((await app.driver.getCurrentUrl()).includes(label)) return handle;
  }
  throw new Error(`No window shows ${label}`);
}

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
  await script('localStorage.setItem("quarn.onboarding.finished", "true");');
  await app.driver.navigate().refresh();
  await pageLoaded(app);
  await waitFor(async () => (await script<string | null>(`return document.querySelector("[data-library-page]")?.getAttribute("data-library-condition") ?? null`)) === "ready", "the library to open", 60000);
});

afterAll(async () => {
  await app?.stop();
  server?.closeAllConnections();
  await new Promise<void>((done) => server.close(() => done()));
  delete process.env.QUARN_PROBE_URL;
});

test("a link saved online is read from its page and finishes as its item", async () => {
  const main = await app.driver.getWindowHandle();
  const address = `http://127.0.0.1:${port}/articles/slow-reading`;
  await script(
    `return fetch("ipc://localhost/shell:event.emit_to", { method: "POST", mode: "cors", headers: { "Content-Type": "application/json" },
       body: JSON.stringify({ target: "main", event: "tray://action", payload: "link" }) }).then(() => null)`,
  );
  await app.driver.switchTo().window(await handleOf("quick-capture"));
  await waitFor(async () => (await script<string | null>(`return document.querySelector("[data-capture-kind]")?.dataset.captureKind ?? null`)) === "link", "the link form");
  const field = await app.driver.findElement({ css: 'input[aria-label="Link to save"]' });
  await field.sendKeys(address);
  await field.sendKeys(Key.ENTER);

  const saved = () => items().find((i) => i.record.content?.url === address || i.record.sourceAction?.href === address);
  await waitFor(async () => saved() !== undefined, "the link in ~/Quarn/items", 20000);
  await waitFor(async () => saved()!.record.title === "Slow Reading, a Field Guide" && !saved()!.record.preparationState, "the link to be prepared from its page", 30000);
  expect(requests).toContain("/articles/slow-reading");
  const item = saved()!.record;
  expect(item.content.kind).toBe("link");
  expect(item.content.url).toBe(address);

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
