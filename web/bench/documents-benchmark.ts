// Documents benchmark: the real application under WebKitWebDriver opening Markdown files from the
// library, a long one (BENCH_SECTIONS short sections, default 1,500: about 240 KB) beside a short
// one (20 sections) as the anchor, in the same window. Each opening is watched in the page from
// the hash change until every section is drawn: the longest gap between frames, the page
// thread's longest busy stretch, and the times to the first and to the last section. Every run
// opens a text of its own, so no run is served from the window's Markdown tree cache.
import { readFileSync } from "node:fs";
import { pageLoaded, type RunningApp, startApp, waitFor } from "../e2e/app";
import { documentItem, longMarkdown } from "../e2e/fixtures/document-files";
import { writeLibrary, type FixtureItem } from "../e2e/fixtures/library-items";

const LONG_SECTIONS = Number(process.env.BENCH_SECTIONS ?? 1500);
const SHORT_SECTIONS = 20;
const RUNS = Number(process.env.BENCH_RUNS ?? 5);

interface Opened {
  longestFrame: number;
  busiest: number;
  firstSection: number;
  allSections: number;
  frames: number;
}

function markdownItem(id: string, text: string): FixtureItem {
  return { ...documentItem(id, `${id}.md`, "md", Buffer.byteLength(text)), files: { "original.md": text } };
}

const documents = ["warm", ...Array.from({ length: RUNS }, (_, run) => [`short-${run}`, `long-${run}`]).flat()];
const sectionsOf = (id: string) => (id.startsWith("long") ? LONG_SECTIONS : SHORT_SECTIONS);

// In the page: opens the item and watches every frame until all its sections are drawn and the
// view no longer says it is busy; a message loop beside the frames measures the thread's stretches.
async function open(app: RunningApp, id: string): Promise<Opened> {
  return (await app.driver.executeAsyncScript(
    `const [id, sections, done] = arguments;
    const start = performance.now();
    let last = start, longestFrame = 0, frames = 0, firstSection = 0, busiest = 0, ping = start, watching = true;
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      const now = performance.now();
      busiest = Math.max(busiest, now - ping);
      ping = now;
      if (watching) setTimeout(() => channel.port2.postMessage(0), 0);
    };
    channel.port2.postMessage(0);
    const frame = (now) => {
      longestFrame = Math.max(longestFrame, now - last);
      last = now;
      frames += 1;
      const view = document.querySelector("[data-document-page='markdown'] .markdown-document");
      const drawn = view ? view.querySelectorAll("h2").length : 0;
      if (drawn > 0 && !firstSection) firstSection = now - start;
      if (drawn === sections && view.getAttribute("aria-busy") === "false") {
        watching = false;
        done({ longestFrame, busiest, firstSection, allSections: now - start, frames });
      } else if (now - start > 600000) done(null);
      else requestAnimationFrame(frame);
    };
    location.hash = "#/library/all/items/" + id;
    requestAnimationFrame(frame);`,
    id,
    sectionsOf(id),
  )) as Opened;
}

async function close(app: RunningApp): Promise<void> {
  await app.driver.executeScript("location.hash = '#/library/all'");
  await waitFor(async () => (await app.driver.executeScript("return document.querySelectorAll('[data-item-page]').length")) === 0, "the page to close", 30000);
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const figures = (runs: Opened[], pick: (run: Opened) => number) =>
  `${median(runs.map(pick)).toFixed(0).padStart(6)} ms (runs ${runs.map((run) => pick(run).toFixed(0)).join(", ")})`;
const load = () => readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");

const app = await startApp((home) =>
  writeLibrary(
    home,
    documents.map((id) => markdownItem(id, longMarkdown(sectionsOf(id), `Notes ${id}`))),
  ),
);
try {
  await app.driver.manage().setTimeouts({ script: 900_000 });
  await pageLoaded(app);
  await waitFor(async () => (await app.driver.executeScript("return document.querySelectorAll('[data-library-item-id]').length")) === documents.length, "the library", 300_000);
  console.log(`load average ${load()}; ${RUNS} runs each, medians`);
  // The first opening loads the viewer's code, the worker and the fonts.
  await open(app, "warm");
  await close(app);
  const short: Opened[] = [];
  const long: Opened[] = [];
  for (let run = 0; run < RUNS; run += 1) {
    short.push(await open(app, `short-${run}`));
    await close(app);
    long.push(await open(app, `long-${run}`));
    await close(app);
  }
  const size = (sections: number) => `${(Buffer.byteLength(longMarkdown(sections)) / 1000).toFixed(0)} KB`;
  for (const [name, runs] of [
    [`long Markdown, ${LONG_SECTIONS} sections (${size(LONG_SECTIONS)})`, long],
    [`anchor, ${SHORT_SECTIONS} sections (${size(SHORT_SECTIONS)})`, short],
  ] as const) {
    console.log(`\n${name}`);
    console.log(`  longest frame            ${figures(runs, (run) => run.longestFrame)}`);
    console.log(`  longest busy stretch     ${figures(runs, (run) => run.busiest)}`);
    console.log(`  first section drawn      ${figures(runs, (run) => run.firstSection)}`);
    console.log(`  every section drawn      ${figures(runs, (run) => run.allSections)}`);
  }
  console.log(`\nload average ${load()}`);
} finally {
  await app.stop();
}
