// Library views benchmark: the real application under WebKitWebDriver over a library of
// generated items (BENCH_ITEMS, default 100,000) written as folders and rebuilt once, beside a
// library folder with no items (which opens with the welcome items only). Measures the time from
// opening the "all" view to the first cards painted and the longest frame while scrolling through
// 2,000 cards (or, in the new library, over 300 frames), with the same scroll of a bare page of
// layered cards in the same window as the anchor.
// BENCH_HOME keeps the generated library's HOME there, index included, and a later run with the
// same BENCH_HOME and BENCH_ITEMS opens it without writing or rebuilding it again.
// Both apps draw with the CPU: WebKit's GPU path under Xvfb runs on Mesa's software rasterizer,
// which has lost the web process in long scrolls.
import { existsSync, mkdirSync, readFileSync, rmSync } from "node:fs";
import { join } from "node:path";
import { pageLoaded, type RunningApp, startApp, waitFor, writePageStorage } from "../e2e/app";
import { manyItems, writeLibrary } from "../e2e/fixtures/library-items";
import { welcomeItems } from "../library/repositories/welcome-items";

const ITEM_COUNT = Number(process.env.BENCH_ITEMS ?? 100_000);
const SCROLL_CARDS = 2000;
const KEPT_HOME = process.env.BENCH_HOME;
const DRAWING = { WEBKIT_SKIA_ENABLE_CPU_RENDERING: "1" };

interface Scrolled {
  longest: number;
  median: number;
  p99: number;
  /** Frames over 250 ms. */ longer: number;
  /** The page thread's longest busy stretch while scrolling. */ busiest: number;
  frames: number;
  passed: number;
}

interface Figures {
  rebuildSeconds: number;
  firstCardsMs: number[];
  scrolled: Scrolled;
  /** The bare page's scroll over as many frames, in the same window. */ plain?: Scrolled;
}

// A library folder with no items opens as a new library, which is given the welcome items.
const shownItems = (items: number) => (items === 0 ? welcomeItems(new Date(), new Uint8Array()).length : items);

async function open(app: RunningApp, expected: number): Promise<number> {
  const started = Date.now();
  await pageLoaded(app);
  await app.driver.executeScript('localStorage.setItem("quarn.onboarding.finished", "true"); localStorage.setItem("quarn.inspector.open", "false");');
  await app.driver.navigate().refresh();
  await pageLoaded(app);
  await waitFor(
    async () => (await app.driver.executeScript("return document.querySelector('[data-library-page]')?.getAttribute('data-library-items')")) === String(expected),
    "the library",
    3_600_000,
  );
  return (Date.now() - started) / 1000;
}

// From the hash change to the first frame that shows a card (or the empty state).
async function firstCards(app: RunningApp): Promise<number> {
  await app.driver.executeScript("location.hash = '#/library/favorites'");
  await new Promise((r) => setTimeout(r, 800));
  return (await app.driver.executeAsyncScript(`const done = arguments[0];
    const start = performance.now();
    location.hash = '#/library/all';
    const check = () => {
      const shown = document.querySelector('[data-view="all"] [data-item-card], [data-view="all"] [data-empty-state]');
      if (shown) requestAnimationFrame(() => done(performance.now() - start));
      else requestAnimationFrame(check);
    };
    requestAnimationFrame(check);`)) as number;
}

// Page-side: the figures of a list of gaps between frames, for both scrolls below.
const FRAME_SUMMARY = `const frameSummary = (gaps) => {
      gaps.sort((a, b) => a - b);
      const at = (share) => gaps[Math.min(gaps.length - 1, Math.floor(gaps.length * share))] ?? 0;
      return { longest: gaps[gaps.length - 1] ?? 0, median: at(0.5), p99: at(0.99), longer: gaps.filter((gap) => gap > 250).length };
    };`;

// Scrolls the grid frame by frame until 2,000 cards have passed (paging as it goes), recording
// the longest and the median gap between frames; the new library is watched for 300 frames.
// Beside the frames, a message loop on the page's thread gives its longest busy stretch (script,
// style, layout and painting on that thread): a long frame without one waited on the compositor.
async function scrollFrames(app: RunningApp, frames: number | null): Promise<Scrolled> {
  return (await app.driver.executeAsyncScript(`const [target, frameLimit, done] = arguments;
    ${FRAME_SUMMARY}
    const grid = document.querySelector('[data-item-grid]');
    let last = performance.now(), count = 0;
    const gaps = [];
    const channel = new MessageChannel();
    let ping = performance.now(), busiest = 0, pinging = true;
    channel.port1.onmessage = () => {
      const now = performance.now();
      busiest = Math.max(busiest, now - ping);
      ping = now;
      if (pinging) setTimeout(() => channel.port2.postMessage(0), 0);
    };
    channel.port2.postMessage(0);
    const step = () => {
      const now = performance.now();
      if (count > 0) gaps.push(now - last);
      last = now; count += 1;
      let passed = 0;
      if (grid) {
        grid.scrollTop += 60;
        // The first rendered card lies 15 before the first visible one.
        const start = Number(grid.dataset.renderStart ?? 0);
        passed = start > 0 ? start + 15 : 0;
      }
      if ((frameLimit !== null && count >= frameLimit) || (frameLimit === null && passed >= target) || count > 20000) {
        pinging = false;
        done({ ...frameSummary(gaps), busiest, frames: count, passed });
      } else requestAnimationFrame(step);
    };
    requestAnimationFrame(step);`, SCROLL_CARDS, frames)) as Scrolled;
}

// The anchor: the same scroll in the same window over a bare page of absolutely placed cards,
// each a layer as the grid's are, added and dropped as they enter and leave the overscan. No
// application code runs in it: what it shows is WebKit's own drawing on this machine.
async function plainScroll(app: RunningApp, frames: number): Promise<Scrolled> {
  return (await app.driver.executeAsyncScript(`const [frames, done] = arguments;
    ${FRAME_SUMMARY}
    const box = document.createElement('div');
    box.style.cssText = 'position:fixed;inset:0;overflow:auto;background:#eee;z-index:2147483647';
    const body = document.createElement('div');
    body.style.cssText = 'position:relative;height:' + (frames * 60 + 4 * innerHeight) + 'px';
    box.append(body);
    document.body.append(box);
    const width = 240, height = 380, lanes = 5, cards = new Map();
    const place = () => {
      const first = Math.max(0, Math.floor(box.scrollTop / (height + 20)) * lanes - 15);
      const last = Math.floor((box.scrollTop + innerHeight) / (height + 20)) * lanes + lanes + 15;
      for (const [at, card] of cards) if (at < first || at > last) { cards.delete(at); card.remove(); }
      for (let at = first; at <= last; at++) {
        if (cards.has(at)) continue;
        const card = document.createElement('div');
        card.style.cssText = 'position:absolute;left:0;top:0;will-change:transform;width:' + width + 'px;height:' + height + 'px;background:white;border-radius:16px;box-shadow:0 4px 16px rgba(0,0,0,.2);padding:12px;font:14px sans-serif';
        card.textContent = 'Card ' + at + ' with a few words to read';
        card.style.transform = 'translate(' + (at % lanes) * (width + 20) + 'px,' + Math.floor(at / lanes) * (height + 20) + 'px)';
        body.append(card);
        cards.set(at, card);
      }
    };
    place();
    let last = performance.now(), count = 0;
    const gaps = [];
    const step = () => {
      const now = performance.now();
      if (count > 0) gaps.push(now - last);
      last = now;
      count += 1;
      box.scrollTop += 60;
      place();
      if (count < frames) return requestAnimationFrame(step);
      box.remove();
      done({ ...frameSummary(gaps), busiest: 0, frames: count, passed: cards.size });
    };
    requestAnimationFrame(step);`, frames)) as Scrolled;
}

// Each start has a HOME of its own, so its runtime folder and single-instance socket too: a
// second start cannot hand its arguments to an app of the first that is still ending.
async function start(items: number): Promise<{ app: RunningApp; kept: boolean }> {
  if (items === 0 || !KEPT_HOME) return { app: await startApp((home) => writeLibrary(home, manyItems(items)), { env: DRAWING }), kept: false };
  const home = join(KEPT_HOME, String(items));
  if (!existsSync(join(home, "Quarn"))) {
    mkdirSync(home, { recursive: true });
    writePageStorage(home, { "quarn.onboarding.finished": "true" });
    writeLibrary(home, manyItems(items));
  }
  return { app: await startApp(undefined, { home, env: DRAWING }), kept: true };
}

async function measure(items: number): Promise<Figures> {
  const { app, kept } = await start(items);
  try {
    // Frames on a busy machine can be slow: give the in-page measures room.
    await app.driver.manage().setTimeouts({ script: 1_800_000 });
    const rebuildSeconds = await open(app, shownItems(items));
    const firstCardsMs: number[] = [];
    for (let run = 0; run < 5; run += 1) firstCardsMs.push(await firstCards(app));
    const scrolled = await scrollFrames(app, items === 0 ? 300 : null);
    const plain = items === 0 ? undefined : await plainScroll(app, scrolled.frames);
    return { rebuildSeconds, firstCardsMs, scrolled, plain };
  } finally {
    await app.stop({ keepHome: true });
    if (!kept) {
      await new Promise((r) => setTimeout(r, 1000));
      // The ending web processes may still be writing there; a failure here must not hide the run's own.
      try {
        rmSync(app.home, { recursive: true, force: true, maxRetries: 10, retryDelay: 500 });
      } catch (error) {
        console.warn(`Left the benchmark home ${app.home}: ${String(error)}`);
      }
    }
  }
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const frameFigures = (scrolled: Scrolled) =>
  `longest frame ${scrolled.longest.toFixed(1).padStart(6)} ms (median ${scrolled.median.toFixed(1)} ms, p99 ${scrolled.p99.toFixed(1)} ms, ${scrolled.longer} over 250 ms) over ${scrolled.frames} frames`;

const row = (name: string, figures: Figures) =>
  `${name.padEnd(30)} open+rebuild ${figures.rebuildSeconds.toFixed(1).padStart(7)} s   first cards median ${median(figures.firstCardsMs).toFixed(1).padStart(7)} ms (runs ${figures.firstCardsMs.map((v) => v.toFixed(0)).join(", ")})\n` +
  `${"".padEnd(30)} ${frameFigures(figures.scrolled)}, ${figures.scrolled.passed} cards; the page thread's longest busy stretch ${figures.scrolled.busiest.toFixed(1)} ms` +
  (figures.plain
    ? `\n${"".padEnd(30)} anchor, a bare page of layered cards in the same window: ${frameFigures(figures.plain)}`
    : "");
const load = () => readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");
console.log(`drawing with the CPU (WEBKIT_SKIA_ENABLE_CPU_RENDERING=1); load average ${load()}`);
const empty = await measure(0);
console.log(row(`new library (${shownItems(0)} welcome items)`, empty));
const full = await measure(ITEM_COUNT);
console.log(row(`${ITEM_COUNT} items`, full));
console.log(`load average ${load()}`);
