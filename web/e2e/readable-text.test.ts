// What the user reads, in one session in both themes: every text of one card of every kind, of
// every item kind's page and of every settings section stands out from its own background (4.5:1,
// 3:1 for large text); the audio card's waveform stays inside its pill, the reminder chip above
// the first line of note and list cards, the collection editor's folder shows its papers, and
// search opened from an item page takes the focus. Screenshots under artifacts/.
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { inPage, ipcFromPage, pageLoaded, type RunningApp, startApp, waitFor } from "./app";
import { type LowContrast, lowContrastTexts } from "./contrast";
import { kindGallery, writeLibrary } from "./fixtures/library-items";
import { reloadWith } from "./library-pages";
import { byText, cardIds, script } from "./menu-helpers";
import { screenshot } from "./screens";

const SECTIONS = ["appearance", "notifications", "updates", "ai", "transcription", "shortcuts", "integrations", "storage", "sync", "privacy"];

describe("text readable in both themes", () => {
  let app: RunningApp;
  let mainHandle = "";
  let settingsHandle = "";
  const gallery = kindGallery();
  const soon = new Date(Date.now() + 3 * 86_400_000).toISOString();
  for (const item of gallery) {
    if (item.record.id === "k-note" || item.record.id === "k-list") item.record.reminder = { at: soon };
    if (item.record.id === "k-note" || item.record.id === "k-image" || item.record.id === "k-book") item.record.collectionIds = ["c-trips"];
  }

  beforeAll(async () => {
    app = await startApp((home) => writeLibrary(home, gallery, [{ id: "c-trips", name: "Trips" }]));
    await pageLoaded(app);
    await reloadWith(app, { "quarn.inspector.open": "false", "quarn.onboarding.finished": "true" }, 200000);
    await waitFor(async () => (await cardIds(app)).length === gallery.length, "every card", 30000);
    mainHandle = await app.driver.getWindowHandle();
  }, 240000);

  afterAll(async () => {
    await app?.stop();
  });

  // The page at rest enough to be read: the arrivals and fades ended (at most 5 s), the pictures
  // in place, two frames painted.
  const rest = () =>
    inPage(
      app.driver,
      `const deadline = Date.now() + 5000;
       while (Date.now() < deadline) {
         const moving = document.getAnimations().filter((a) => a.playState === "running" && a.effect?.getComputedTiming().endTime !== Infinity);
         const waiting = [...document.images].filter((i) => !i.complete);
         if (moving.length === 0 && waiting.length === 0) break;
         await new Promise((r) => setTimeout(r, 100));
       }
       await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));`,
    );

  async function useTheme(theme: string): Promise<void> {
    await app.driver.switchTo().window(mainHandle);
    await script(app, "location.hash = '#/library/all'");
    await reloadWith(app, { "quarn.appearance": JSON.stringify(theme) }, 60000);
    await waitFor(async () => (await script<string>(app, "return document.documentElement.dataset.theme")) === theme, `the ${theme} theme`);
    await waitFor(async () => (await cardIds(app)).length === gallery.length, "every card", 30000);
  }

  // Pairs the design fixes and the check lets pass: light labels on the system accent blue
  // (the chosen choice and the primary small buttons).
  const allowed: [string, string][] = [["content-light", "tint-blue"]];
  const report = (where: string, found: LowContrast[]) => found.map((f) => `${where}: "${f.text}" ${f.ratio} < ${f.needed} (${f.colour} on ${f.background}) at ${f.where}`);

  for (const theme of ["light", "dark"]) {
    test(`${theme}: every card's text`, async () => {
      await useTheme(theme);
      const low: string[] = [];
      // The grid draws the cards near the viewport: measure it screen by screen.
      await script(app, "document.querySelector('[data-item-grid]').scrollTop = 0");
      for (let screen = 0; screen < 12; screen += 1) {
        await rest();
        low.push(...report(`cards, screen ${screen}`, await lowContrastTexts(app, "[data-item-grid]", allowed)));
        if (screen === 0) await screenshot(app, `readable-cards-${theme}.png`);
        const moved = await script<boolean>(
          app,
          "const g = document.querySelector('[data-item-grid]'); const before = g.scrollTop; g.scrollTop += g.clientHeight * 0.8; return g.scrollTop !== before;",
        );
        if (!moved) break;
      }
      await script(app, "document.querySelector('[data-item-grid]').scrollTop = 0");
      expect([...new Set(low)]).toEqual([]);
    }, 180000);

    test(`${theme}: the audio card's waveform stays in its pill and the reminder chip above the first line`, async () => {
      const audio = await script<{ waveform: number; time: number; pill: number }>(
        app,
        `document.querySelector('[data-item-card="k-audio"]').scrollIntoView({ block: "center" });
         const pill = document.querySelector('[data-item-card="k-audio"] [data-audio-pill]').getBoundingClientRect();
         return { waveform: document.querySelector('[data-item-card="k-audio"] [data-audio-waveform]').getBoundingClientRect().right,
                  time: document.querySelector('[data-item-card="k-audio"] [data-audio-time]').getBoundingClientRect().left, pill: pill.right };`,
      );
      expect(audio.waveform).toBeLessThanOrEqual(audio.time);
      expect(audio.time).toBeLessThan(audio.pill);
      for (const id of ["k-note", "k-list"]) {
        const gap = await script<number>(
          app,
          `const card = document.querySelector('[data-item-card="' + arguments[0] + '"]');
           card.scrollIntoView({ block: "center" });
           const chip = card.querySelector('[data-reminder-chip]').getBoundingClientRect();
           const walker = document.createTreeWalker(card.querySelector('[data-card-kind]'), NodeFilter.SHOW_TEXT);
           let node = walker.nextNode(); while (node && !node.textContent.trim()) node = walker.nextNode();
           const range = document.createRange(); range.selectNodeContents(node);
           return range.getBoundingClientRect().top - chip.bottom;`,
          id,
        );
        expect(gap, `${id}: the first line starts below the chip`).toBeGreaterThanOrEqual(0);
      }
      await script(app, "document.querySelector('[data-item-card=\"k-note\"]').scrollIntoView({ block: 'center' })");
      await rest();
      await screenshot(app, `readable-reminder-cards-${theme}.png`);
    }, 60000);

    test(`${theme}: every item kind's page`, async () => {
      const low: string[] = [];
      const kinds = new Set<string>();
      for (const { record } of gallery) {
        const id = record.id;
        await script(app, "location.hash = arguments[0]", `#/library/all/items/${encodeURIComponent(id)}`);
        await waitFor(
          async () => (await script<string | null>(app, "return document.querySelector('[data-item-page]')?.getAttribute('data-item-kind') ?? null")) !== null,
          `the page of ${id}`,
          20000,
        );
        await waitFor(
          async () => script<boolean>(app, "return document.querySelectorAll('[data-item-page] [data-markdown-view][aria-busy=true]').length === 0"),
          `the Markdown of ${id}`,
          20000,
        );
        await rest();
        const kind = await script<string>(app, "return document.querySelector('[data-item-page]').getAttribute('data-item-kind')");
        low.push(...report(`page of ${id}`, await lowContrastTexts(app, "[data-item-page-layer]", allowed)));
        if (!kinds.has(kind)) await screenshot(app, `readable-page-${kind}-${theme}.png`);
        kinds.add(kind);
      }
      await script(app, "location.hash = '#/library/all'");
      await waitFor(async () => (await script<number>(app, "return document.querySelectorAll('[data-item-page]').length")) === 0, "the page to close", 20000);
      expect([...new Set(low)]).toEqual([]);
    }, 300000);

    test(`${theme}: every settings section`, async () => {
      await app.driver.switchTo().window(mainHandle);
      if (!settingsHandle) {
        expect((await ipcFromPage(app, "open_settings_window", { section: "appearance" })).ok).toBe(true);
        await waitFor(
          async () => {
            for (const handle of await app.driver.getAllWindowHandles()) {
              await app.driver.switchTo().window(handle);
              if ((await app.driver.getCurrentUrl()).includes("settings.html")) settingsHandle = handle;
            }
            return settingsHandle !== "";
          },
          "the settings window",
          20000,
        );
      }
      await app.driver.switchTo().window(settingsHandle);
      const low: string[] = [];
      for (const section of SECTIONS) {
        await script(app, "location.search = arguments[0]", `?section=${section}`);
        await waitFor(
          async () =>
            (await script<string | null>(app, "return document.readyState === 'complete' && location.search.includes(arguments[0]) ? document.querySelector('main h1')?.textContent ?? null : null", section)) !== null,
          `the ${section} section`,
          20000,
        );
        await waitFor(async () => (await script<string>(app, "return document.documentElement.dataset.theme")) === theme, `the settings window in the ${theme} theme`);
        await rest();
        low.push(...report(`settings ${section}`, await lowContrastTexts(app, undefined, allowed)));
        await screenshot(app, `readable-settings-${section}-${theme}.png`);
      }
      await app.driver.switchTo().window(mainHandle);
      expect([...new Set(low)]).toEqual([]);
    }, 240000);
  }

  test("the collection editor's folder shows the collection's papers", async () => {
    const options = await app.driver.findElement({ css: "[data-region=sidebar] [aria-label='Trips options']" });
    await app.driver.actions().move({ origin: options }).pause(150).click().perform();
    await (await byText(app, "[role=menuitem]", "Edit collection…")).click();
    await waitFor(async () => (await script<number>(app, "return document.querySelectorAll('[data-collection-editor] [data-folder-paper]').length")) === 3, "three papers in the folder", 20000);
    await rest();
    await screenshot(app, "readable-collection-editor.png");
    await (await byText(app, "[data-collection-editor] button", "Cancel")).click();
  }, 60000);

  test("search opened from an item page takes the focus", async () => {
    await script(app, "location.hash = '#/library/all/items/k-quote'");
    await waitFor(async () => (await script<string | null>(app, "return document.querySelector('[data-item-page]')?.getAttribute('data-item-kind') ?? null")) === "quote", "the quote's page", 20000);
    const search = await app.driver.findElement({ css: "[data-header-toolbar] button[aria-label='Search']" });
    await app.driver.actions().move({ origin: search }).pause(100).click().perform();
    await waitFor(
      async () => (await script<string | null>(app, "return document.activeElement?.getAttribute('aria-label') ?? null")) === "Search your library",
      "the search input to have the focus",
    );
  }, 60000);
});
