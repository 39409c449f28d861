// Sharing a quote as a picture in the real application: "Share…" in the quote's context menu
// opens the dialog, and Download writes the card drawn by the real engine, fonts inlined, as a
// 1080 by 1350 PNG in the Downloads folder. Screenshots and the picture under artifacts/.
import { copyFileSync, existsSync, mkdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { repoRoot, type RunningApp, startApp, waitFor } from "./app";
import { kindGallery, writeLibrary } from "./fixtures/library-items";
import { byText, contextMenuOn, openLibrary, screenshot, script } from "./menu-helpers";

const items = kindGallery().filter((item) => item.record.id === "k-quote" || item.record.id === "k-note");

describe("the quote picture", () => {
  let app: RunningApp;

  beforeAll(async () => {
    app = await startApp((home) => {
      writeLibrary(home, items);
      mkdirSync(join(home, "Downloads"));
    });
    await openLibrary(app, items.length);
  }, 240000);

  afterAll(async () => {
    if (app) await app.stop();
  });

  const statusLine = () => script<string>(app, "return document.querySelector('[role=dialog] [aria-live=polite]')?.textContent ?? ''");

  test("Share… opens the dialog, and Download saves the card as a 1080×1350 PNG", async () => {
    await script(app, "window.__errors = []; const original = console.error; console.error = (...a) => { window.__errors.push(a.map((x) => String(x?.message ?? x) + ' ' + String(x?.stack ?? '')).join(' | ')); original(...a); };");
    await contextMenuOn(app, "k-quote", "Share…");
    await byText(app, "h2", "Share quote");
    await waitFor(async () => (await script<boolean>(app, "return document.querySelector('[data-quote-card=\"page-light\"]') !== null")), "the card");
    await screenshot(app, "quote-share-dialog.png");

    await (await byText(app, "button", "Download")).click();
    const saved = join(app.home, "Downloads", "Quote by Robert Frost.png");
    await waitFor(async () => (await statusLine()) !== "", "the status line", 30000);
    const errors = await script<string[]>(app, "return window.__errors");
    expect(errors.join("\n")).toBe("");
    expect(await statusLine()).toBe("Saved to Downloads.");
    expect(existsSync(saved)).toBe(true);
    const png = readFileSync(saved);
    expect(png.subarray(0, 8)).toEqual(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]));
    expect([png.readUInt32BE(16), png.readUInt32BE(20)]).toEqual([1080, 1350]);
    mkdirSync(join(repoRoot, "artifacts"), { recursive: true });
    copyFileSync(saved, join(repoRoot, "artifacts", "quote-picture-page-light.png"));

    // The ribbon on dark paper is a new rendering.
    await (await app.driver.findElement({ css: "button[aria-label='Ribbon']" })).click();
    await (await app.driver.findElement({ css: "button[aria-label='Dark paper']" })).click();
    await waitFor(async () => (await statusLine()) === "", "the status to clear", 5000);
    await (await app.driver.findElement({ css: "button[aria-label='Download image']" })).click();
    const second = join(app.home, "Downloads", "Quote by Robert Frost 2.png");
    await waitFor(async () => existsSync(second), "the second picture", 30000);
    const ribbon = readFileSync(second);
    expect([ribbon.readUInt32BE(16), ribbon.readUInt32BE(20)]).toEqual([1080, 1350]);
    expect(ribbon.equals(png)).toBe(false);
    copyFileSync(second, join(repoRoot, "artifacts", "quote-picture-ribbon-dark.png"));
    await screenshot(app, "quote-share-dialog-ribbon-dark.png");
  }, 120000);
});
