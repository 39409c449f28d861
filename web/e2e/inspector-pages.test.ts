// Item pages with the inspector beside them in the real application: a page flies from its card
// and back, a quote is shared from the inspector's footer, a place shows its category tile, an audio
// page asks for a transcription (no speech model is installed, so the run fails with its sentence),
// and the inspector's transcript seeks the page's player. Screenshots under artifacts/.
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Key } from "selenium-webdriver";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { inPage, retryUntil, type RunningApp, startApp, waitFor } from "./app";
import { type FixtureItem, kindGallery, writeLibrary } from "./fixtures/library-items";
import { byText, openLibrary, screenshot, script } from "./menu-helpers";

const MODEL_MISSING = "Quarn's transcription model couldn't be loaded. Reinstall Quarn.";

function audioItem(id: string, title: string, minutesAgo: number, transcript: unknown): FixtureItem {
  return {
    record: {
      id,
      title,
      content: { kind: "audio", origin: "file", name: "talk", extension: "m4a", mimeType: "audio/mp4", size: "100 KB", byteSize: 100_000, durationSeconds: 12, waveform: Array.from({ length: 40 }, (_, i) => 0.3 + 0.6 * Math.abs(Math.sin(i))), url: "files/original.m4a", transcript } as never,
      note: "",
      tags: [],
      collectionIds: [],
      createdAt: new Date(Date.UTC(2026, 11, 15, 13, 0) - minutesAgo * 60_000).toISOString(),
      favorite: false,
      status: "active",
      appearance: { dominantColor: "#cfc8b9" },
    },
  };
}

const items: FixtureItem[] = [
  ...kindGallery().filter((item) => item.record.id === "k-quote" || item.record.id === "k-place"),
  audioItem("a-failed", "Planning call", 1, { status: "failed", text: "", segments: [] }),
  audioItem("a-talk", "Garden talk", 2, {
    status: "done",
    text: "First we dig. Then we plant. Last we water.",
    segments: [
      { start: 0, end: 4, text: "First we dig." },
      { start: 4, end: 8, text: "Then we plant." },
      { start: 8, end: 12, text: "Last we water." },
    ],
    engine: "whisper",
  }),
];

function record(app: RunningApp, id: string): Record<string, any> {
  const file = join(app.home, "Quarn/items", id, "item.json");
  return existsSync(file) ? JSON.parse(readFileSync(file, "utf8")) : {};
}

const panelText = (app: RunningApp) => script<string>(app, "return document.querySelector('[data-inspector-panel]')?.textContent ?? ''");
const openPage = (app: RunningApp) => script<string | null>(app, "return document.querySelector('[data-item-page]')?.getAttribute('data-item-page') ?? null");

async function openByPath(app: RunningApp, id: string): Promise<void> {
  await script(app, "location.hash = arguments[0]", `#/library/all/items/${id}`);
  await waitFor(async () => (await openPage(app)) === id, `the page of ${id}`, 20000);
}

async function closePage(app: RunningApp): Promise<void> {
  await script(app, "location.hash = '#/library/all'");
  await waitFor(async () => (await script<number>(app, "return document.querySelectorAll('[data-item-page-layer]').length")) === 0, "the page to close", 20000);
}

describe("item pages beside the inspector", () => {
  let app: RunningApp;
  let noModel: string;

  beforeAll(async () => {
    noModel = mkdtempSync(join(tmpdir(), "quarn-no-model-"));
    process.env.QUARN_RESOURCE_DIR = noModel;
    app = await startApp((home) => {
      writeLibrary(home, items);
      for (const id of ["a-failed", "a-talk"])
        execFileSync("ffmpeg", ["-loglevel", "error", "-f", "lavfi", "-i", "sine=frequency=330:duration=12", "-c:a", "aac", "-y", join(home, "Quarn/items", id, "files/original.m4a")]);
    });
    await openLibrary(app, items.length, { "quarn.inspector.open": "true" });
  }, 240000);

  afterAll(async () => {
    delete process.env.QUARN_RESOURCE_DIR;
    if (app) {
      await app.stop({ keepHome: true });
      rmSync(app.home, { recursive: true, force: true, maxRetries: 10, retryDelay: 500 });
    }
    if (noModel) rmSync(noModel, { recursive: true, force: true });
  });

  test("a page flies from its card and back to it", async () => {
    const flight = await inPage<{ start: string; card: number; container: number; smallest: number }>(
      app.driver,
      `const card = document.querySelector('[data-grid-item="k-quote"]').getBoundingClientRect();
       const container = document.querySelector('[data-library-page]').getBoundingClientRect();
       const scaleOf = (t) => { const m = /scale\\(([0-9.]+)\\)/.exec(t); return m ? Number(m[1]) : 1; };
       const start = await new Promise((resolve) => {
         const observer = new MutationObserver(() => {
           const layer = document.querySelector('[data-item-page-layer]');
           if (!layer) return;
           observer.disconnect();
           resolve(layer.style.transform);
         });
         observer.observe(document.body, { childList: true, subtree: true });
         location.hash = '#/library/all/items/k-quote';
       });
       await new Promise((r) => setTimeout(r, 1500));
       let smallest = 1;
       const closed = new Promise((resolve) => {
         const sample = () => {
           const layer = document.querySelector('[data-item-page-layer]');
           if (!layer) return resolve();
           smallest = Math.min(smallest, scaleOf(layer.style.transform));
           requestAnimationFrame(sample);
         };
         requestAnimationFrame(sample);
       });
       location.hash = '#/library/all';
       await closed;
       return { start, card: card.width, container: container.width, smallest };`,
    );
    const startScale = Number(/scale\(([0-9.]+)\)/.exec(flight.start)?.[1]);
    expect(startScale).toBeCloseTo(flight.card / flight.container, 2);
    // A fade would stop at 0.96; the flight goes back down towards the card's width.
    expect(flight.smallest).toBeLessThan(0.9);
  }, 60000);

  test("a quote is shared from the inspector's footer", async () => {
    await openByPath(app, "k-quote");
    await waitFor(async () => (await panelText(app)).includes("Copy with credit"), "the quote's panel");
    await retryUntil(
      async () => (await app.driver.findElement({ css: "[data-inspector-panel] button[aria-label='Share']" })).click(),
      async () => (await script<boolean>(app, "return [...document.querySelectorAll('h2')].some((h) => h.textContent === 'Share quote')")),
      "the share dialog",
    );
    await new Promise((r) => setTimeout(r, 500));
    await screenshot(app, "inspector-quote-share.png");
    await app.driver.actions().sendKeys(Key.ESCAPE).perform();
    await waitFor(async () => !(await script<boolean>(app, "return [...document.querySelectorAll('h2')].some((h) => h.textContent === 'Share quote')")), "the dialog to close");
    await closePage(app);
  }, 60000);

  test("a place's inspector shows its category tile", async () => {
    await openByPath(app, "k-place");
    await waitFor(async () => (await script<string | null>(app, "return document.querySelector('[data-inspector-panel] [data-place-category-tile]')?.dataset.placeCategoryTile ?? null")) === "food", "the category tile", 20000);
    await new Promise((r) => setTimeout(r, 400));
    await screenshot(app, "inspector-place.png");
    await closePage(app);
  }, 60000);

  test("the audio page's Try again runs the transcription, which fails here with its sentence", async () => {
    await openByPath(app, "a-failed");
    await waitFor(async () => (await script<string>(app, "return document.querySelector('[data-audio-page]')?.textContent ?? ''")).includes("Couldn’t transcribe this audio."), "the failed state");
    await (await byText(app, "[data-audio-page] button", "Try again")).click();
    await waitFor(async () => record(app, "a-failed").content?.transcript?.error === MODEL_MISSING, "the run's failure in item.json", 60000);
    await waitFor(async () => (await script<string>(app, "return document.querySelector('[data-audio-page]')?.textContent ?? ''")).includes(MODEL_MISSING), "the stored error on the page");
    expect(await script<string>(app, "return document.querySelector('[data-audio-page] [data-transcript-state]').dataset.transcriptState")).toBe("failed");
    await screenshot(app, "item-page-audio-transcription-failed.png");
    await closePage(app);
  }, 90000);

  test("Play from in the inspector's transcript moves the page's player and its heard line", async () => {
    await openByPath(app, "a-talk");
    await waitFor(async () => (await script<string | null>(app, "return document.querySelector('[data-transcript-line][data-heard]')?.textContent ?? null")) === "First we dig.", "the first line heard");
    await retryUntil(
      async () => (await byText(app, "[data-inspector-panel] button", "Transcript")).click(),
      async () => (await script<boolean>(app, "return document.querySelector(\"[data-inspector-panel] button[aria-label='Play from 0:08']\") !== null")),
      "the transcript tab",
    );
    await retryUntil(
      async () => (await app.driver.findElement({ css: "[data-inspector-panel] button[aria-label='Play from 0:08']" })).click(),
      async () => (await script<number>(app, "return document.querySelector('[data-audio-page] audio').currentTime")) >= 8,
      "the page's player at 0:08",
    );
    await waitFor(async () => (await script<string | null>(app, "return document.querySelector('[data-transcript-line][data-heard]')?.textContent ?? null")) === "Last we water.", "the last line heard");
    await waitFor(async () => (await script<string | null>(app, "return document.querySelector('[data-inspector-panel] [data-heard]')?.dataset.segment ?? null")) === "2", "the inspector following");
    await script(app, "document.querySelector('[data-audio-page] audio').pause()");
    await new Promise((r) => setTimeout(r, 600));
    await screenshot(app, "item-page-audio-transcript.png");
    await closePage(app);
  }, 90000);
});
