// Hostile pages benchmark: the real executable under WebDriver and Xvfb, AI off, saving links
// from the browser inbox to hostile pages on 127.0.0.1: a page gzip bomb (400 MB of markup), a
// 200 MB page, and a page whose preview picture is a gzip bomb (a picture of 400 MB). For each,
// beside a small plain page in the same run: the longest stretch the main window's page was
// held while the link was prepared and its picture kept, how much of the body the app read
// (decoded bytes the server produced), and the web process's memory at its peak.
// Not part of the tests; prints its figures.
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, readdirSync, renameSync, writeFileSync } from "node:fs";
import type { ServerResponse } from "node:http";
import { join } from "node:path";
import { createGzip } from "node:zlib";
import { pageLoaded, startApp, type RunningApp } from "../e2e/app";
import { libraryReady, pageOnline, savedItems } from "../e2e/library-pages";
import { ProbeServer } from "../e2e/probe-server";
import { html, startPageServer } from "../test/page-server";

const MB = 1_000_000;
const pause = (ms: number) => new Promise((done) => setTimeout(done, ms));

async function until(check: () => boolean | Promise<boolean>, what: string, ms: number): Promise<void> {
  const deadline = Date.now() + ms;
  while (!(await check())) {
    if (Date.now() > deadline) throw new Error(`Timed out waiting for ${what}`);
    await pause(50);
  }
}

interface Served {
  produced: number;
  closed: boolean;
}
const served = new Map<string, Served>();

// Streams `total` bytes of `unit` repeated, gzip-encoded when asked, as fast as the reader
// takes them; counts what was produced before the reader stopped.
function stream(path: string, response: ServerResponse, type: string, unit: Buffer, total: number, gzip: boolean, head = Buffer.alloc(0)) {
  const record: Served = { produced: 0, closed: false };
  served.set(path, record);
  events.push([Date.now(), `${path} asked`]);
  response.on("close", () => events.push([Date.now(), `${path} closed after ${(record.produced / MB).toFixed(1)} MB`]));
  response.writeHead(200, { "content-type": type, ...(gzip && { "content-encoding": "gzip" }) });
  const sink = gzip ? createGzip({ level: 9 }) : null;
  if (sink) sink.pipe(response);
  const target = sink ?? response;
  response.on("close", () => {
    record.closed = true;
    sink?.destroy();
  });
  let first = true;
  const write = () => {
    while (!record.closed && record.produced < total) {
      const piece = first ? Buffer.concat([head, unit]) : unit;
      first = false;
      record.produced += piece.length;
      if (!target.write(piece)) {
        target.once("drain", write);
        return;
      }
    }
    if (!record.closed) target.end();
  };
  write();
}

const markup = Buffer.from("<div><span>a</span></div>".repeat(40_000));
// A PNG signature and header naming 2,000 by 2,000 pixels, then nothing a decoder can use.
const pngHead = Buffer.from("89504e470d0a1a0a0000000d49484452000007d0000007d00806000000", "hex");

function pageWithPicture(title: string, picture: string): string {
  return `<!doctype html><html><head><title>${title}</title><meta property="og:title" content="${title}"><meta property="og:image" content="${picture}"></head><body><p>${title}</p></body></html>`;
}

// The page's own thread: the longest gap between timer ticks since the probe was (re)started.
// Stretches over 100 ms are kept with the wall time they ended at.
const probeScript = `
  window.__held = { max: 0, last: performance.now(), long: [] };
  if (!window.__heldTicking) {
    window.__heldTicking = true;
    const tick = () => {
      const now = performance.now();
      const gap = now - window.__held.last;
      window.__held.max = Math.max(window.__held.max, gap);
      if (gap > 100) window.__held.long.push([Date.now(), Math.round(gap)]);
      window.__held.last = now;
      setTimeout(tick, 10);
    };
    tick();
  }`;

// What the server saw, with wall times, to set beside the page's long stretches.
const events: [number, string][] = [];

// Resident memory of the largest of this app's web processes (those run on its HOME), in MB.
function webProcessMemory(home: string): number {
  let total = 0;
  for (const pid of readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    try {
      if (!readFileSync(`/proc/${pid}/cmdline`, "utf8").includes("WebKitWebProcess")) continue;
      if (!readFileSync(`/proc/${pid}/environ`, "utf8").split("\0").includes(`HOME=${home}`)) continue;
      const rss = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, "utf8"));
      if (rss) total = Math.max(total, Number(rss[1]) / 1000);
    } catch {
      // ended meanwhile
    }
  }
  return total;
}

async function main(): Promise<void> {
  const cpu = execFileSync("sh", ["-c", "grep -m1 'model name' /proc/cpuinfo | cut -d: -f2"], { encoding: "utf8" }).trim();
  const load = () => readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");
  console.log(`CPU: ${cpu}, ${execFileSync("nproc", { encoding: "utf8" }).trim()} threads; load average ${load()}`);
  const pages = await startPageServer();
  pages.route("/plain", html(pageWithPicture("A plain page", "/plain.png")));
  pages.route("/plain.png", (_request, response) => stream("/plain.png", response, "image/png", Buffer.alloc(1000), 1000, false, pngHead));
  pages.route("/page-bomb", (_request, response) => stream("/page-bomb", response, "text/html", markup, 400 * MB, true));
  pages.route("/huge-page", (_request, response) => stream("/huge-page", response, "text/html", markup, 200 * MB, false));
  pages.route("/picture-bomb", html(pageWithPicture("A page with a bomb picture", "/bomb.png")));
  pages.route("/bomb.png", (_request, response) => stream("/bomb.png", response, "image/png", Buffer.alloc(1 * MB), 400 * MB, true, pngHead));
  const probe = new ProbeServer();
  await probe.start();
  process.env.QUARN_PROBE_URL = probe.url;
  process.env.QUARN_HTTP_ALLOW_PRIVATE_ADDRESSES = "1";
  let app: RunningApp | undefined;
  try {
    app = await startApp();
    await pageLoaded(app);
    await libraryReady(app);
    await pageOnline(app, true);
    const library = join(app.home, "Quarn");
    let entry = 0;
    for (const [path, picture] of [
      ["/plain", "/plain.png"],
      ["/page-bomb", null],
      ["/huge-page", null],
      ["/picture-bomb", "/bomb.png"],
    ] as const) {
      served.clear();
      const url = `${pages.origin}${path}`;
      await app.driver.executeScript(probeScript);
      let peak = webProcessMemory(app.home);
      const sampler = setInterval(() => (peak = Math.max(peak, webProcessMemory(app!.home))), 100);
      const started = performance.now();
      const startedAt = Date.now();
      events.length = 0;
      const inbox = join(library, ".local/inbox");
      mkdirSync(inbox, { recursive: true });
      const name = `17000000000${String(++entry).padStart(2, "0")}-0000000000000001.json`;
      writeFileSync(join(inbox, `${name}.partial`), JSON.stringify({ kind: "link", url }));
      renameSync(join(inbox, `${name}.partial`), join(inbox, name));
      const item = () => savedItems(app!).find((saved) => saved.record.content?.url === url || saved.record.sourceAction?.href === url);
      await until(() => item() !== undefined && item()!.record.preparationState === undefined, `${path} to be prepared`, 300_000);
      // The picture: fetched for the preview and again to be kept, each read ended.
      if (picture) await until(() => pages.requests.filter((request) => request.path === picture).length >= 2 && served.get(picture)?.closed === true, `${picture} kept or given up`, 300_000);
      for (const record of served.values()) await until(() => record.closed, "the reads to end", 120_000);
      // The page settles: a few more ticks after the last read.
      await pause(1000);
      clearInterval(sampler);
      const { max: held, long } = (await app.driver.executeScript("return window.__held")) as { max: number; long: [number, number][] };
      const timeline = [...events.splice(0).map(([at, what]) => [at, what] as const), ...long.map(([at, gap]) => [at, `page held ${gap} ms`] as const)]
        .sort((a, b) => a[0] - b[0])
        .map(([at, what]) => `    +${((at - startedAt) / 1000).toFixed(2)} s ${what}`);
      const reads = [...served].map(([where, record]) => `${where} ${(record.produced / MB).toFixed(1)} MB`).join(", ");
      const record = item()!.record;
      console.log(
        `${path.padEnd(14)} prepared as ${record.content.kind} "${record.title}" in ${((performance.now() - started) / 1000).toFixed(1)} s; ` +
          `longest held ${held.toFixed(0)} ms (goal: at most 100 ms); produced before the reading stopped: ${reads}; ` +
          `web process at most ${peak.toFixed(0)} MB resident`,
      );
      if (process.env.BENCH_TIMELINE) console.log(timeline.join("\n"));
    }
  } finally {
    await app?.stop();
    await pages.close();
    await probe.stop();
    console.log(`load average ${load()}`);
  }
}

await main();
