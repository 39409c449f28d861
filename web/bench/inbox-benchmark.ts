// Inbox benchmark: a generated library (BENCH_ITEMS, default 10,000) opened through the test
// host; BENCH_SAVES note saves (default 10,000) written into the inbox as the browser host
// writes them, then one pass of the main window's poller through the real capture controller,
// pipeline and repository. Beside it, in the same run: the same number of notes written through
// the repository in one batch (the anchor), and BENCH_ONE_BY_ONE saves (default 200) captured
// one at a time as each entry alone is. Prints saves a second, native calls per save and the
// load average. Not part of the tests.
import { execFileSync } from "node:child_process";
import { mkdirSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { CaptureController } from "../capture/capture-controller";
import { INBOX_FOLDER, InboxCapture } from "../capture/inbox/inbox-capture";
import { captureInboxEntry, captureInboxNotes, risingClock, type InboxEntryCaptureDependencies } from "../capture/inbox/inbox-entry-capture";
import { LinkCapturePipeline } from "../capture/link-capture-pipeline";
import { openLibraryService, type LibraryService } from "../library/library-service";
import { createLogger } from "../library/logger";
import { LibraryFileAccess, NativeEmbeddingStorage, NativeLibraryDatabaseDriver } from "../library/native-command-bridge";
import { newTextItem } from "../library/repositories/new-items";
import { shortId } from "../library/record/short-id";
import { setShellTransport } from "../pages/shell";
import { startTestHost } from "../test/test-host";
import { generateLibrary } from "./generated-library";

const ITEM_COUNT = Number(process.env.BENCH_ITEMS ?? 10_000);
const SAVES = Number(process.env.BENCH_SAVES ?? 10_000);
const ONE_BY_ONE = Number(process.env.BENCH_ONE_BY_ONE ?? 200);

console.info = () => {};
console.warn = () => {};
const print = (line: string) => process.stdout.write(`${line}\n`);
const load = () => execFileSync("cut", ["-d", " ", "-f1-3", "/proc/loadavg"], { encoding: "utf8" }).trim();

const context = { createId: shortId, now: () => new Date() };
const nope = () => Promise.reject(new Error("Not in this benchmark."));
let written = 0;

// The saves as the browser host leaves them: compact JSON with its keys in order, named by time and a random part.
function fillInbox(libraryFolder: string, count: number, label: string): void {
  const folder = join(libraryFolder, INBOX_FOLDER);
  mkdirSync(folder, { recursive: true });
  const base = Date.now();
  for (let at = 0; at < count; at++) {
    const text = `${label} ${at}: a line saved from the browser, with a few more words to read later.`;
    writeFileSync(join(folder, `${base + at}-${(written++).toString(16).padStart(16, "0")}.json`), JSON.stringify({ kind: "note", pageUrl: "https://a.example/", text }));
  }
}

function inboxReader(library: LibraryService, together: boolean): InboxCapture {
  const pipeline = new LinkCapturePipeline({
    items: library.items,
    prepareLink: nope,
    prepareDocument: nope,
    keepImage: nope,
    isOnline: () => false,
    onAiProviderFailure: () => {},
    context,
  });
  const controller = new CaptureController({
    pipeline: () => pipeline,
    context,
    isOnline: () => false,
    prepareLink: nope,
    takeStagedFile: nope,
    itemFromFile: nope,
    playSound: () => {},
    refreshItems: () => {},
    organizer: () => undefined,
    hud: { show() {}, hide() {}, focus() {}, send() {} },
    openItem: () => {},
  });
  const deps: InboxEntryCaptureDependencies = {
    controller,
    context,
    readAi: nope,
    pauseForProvider: () => {},
    fetchPicture: nope,
    itemFromFile: nope,
    receiveXBookmarks: nope,
    refreshItems: () => {},
  };
  const noteContext = risingClock(context);
  return new InboxCapture({
    files: new LibraryFileAccess("library"),
    logger: createLogger("inbox", { warn: () => {}, error: () => {} }),
    capture: (entry) => captureInboxEntry(entry, deps),
    ...(together && { captureNotes: (entries) => captureInboxNotes(entries, { controller, context: noteContext }) }),
    intervalMs: 3_600_000,
  });
}

// Counts the test host's commands while `work` runs.
async function timed(hostUrl: string, work: () => Promise<void>): Promise<{ seconds: number; calls: number }> {
  const realFetch = globalThis.fetch;
  let calls = 0;
  globalThis.fetch = (input, init) => {
    const address = typeof input === "string" ? input : input instanceof URL ? input.href : input.url;
    if (address.startsWith(hostUrl)) calls++;
    return realFetch(input, init);
  };
  const started = performance.now();
  try {
    await work();
  } finally {
    globalThis.fetch = realFetch;
  }
  return { seconds: (performance.now() - started) / 1000, calls };
}

const host = await startTestHost();
try {
  setShellTransport({ kind: "test-host", url: host.url });
  print(`CPU: ${execFileSync("nproc", { encoding: "utf8" }).trim()} threads; load average ${load()}`);
  generateLibrary(host.libraryFolder, ITEM_COUNT);
  const openedAt = performance.now();
  const library = await openLibraryService({
    database: new NativeLibraryDatabaseDriver(),
    embeddingStorage: new NativeEmbeddingStorage(),
    files: new LibraryFileAccess("library"),
  });
  print(`library of ${ITEM_COUNT} items opened (index rebuilt) in ${((performance.now() - openedAt) / 1000).toFixed(1)} s`);

  const report = (label: string, count: number, run: { seconds: number; calls: number }) =>
    print(
      `${label.padEnd(44)} ${String(count).padStart(6)} notes in ${run.seconds.toFixed(1).padStart(6)} s: ` +
        `${(count / run.seconds).toFixed(1).padStart(7)} saves/s, ${(run.calls / count).toFixed(2)} native calls per save`,
    );

  const anchorContext = risingClock(context);
  const records = Array.from({ length: SAVES }, (_, at) => newTextItem("note", `Anchor ${at}: a line written in one batch, with a few more words to read later.`, anchorContext));
  const anchor = await timed(host.url, () => library.items.saveItems(records));
  report("anchor: the same notes in one saveItems", SAVES, anchor);

  fillInbox(host.libraryFolder, SAVES, "Inbox");
  const pass = await timed(host.url, () => inboxReader(library, true).tick());
  report("inbox pass, notes saved in batches", SAVES, pass);
  print(`  ${(anchor.seconds / pass.seconds).toFixed(2)}x the anchor's rate; inbox left: ${readdirSync(join(host.libraryFolder, INBOX_FOLDER)).length} files`);

  if (ONE_BY_ONE > 0) {
    fillInbox(host.libraryFolder, ONE_BY_ONE, "Alone");
    const alone = await timed(host.url, () => inboxReader(library, false).tick());
    report("inbox pass, each note saved on its own", ONE_BY_ONE, alone);
  }
  const [[total]] = await library.database.readRows({ sql: "SELECT count(*) FROM items", params: [] });
  print(`items in the library now: ${String(total)}; load average ${load()}`);
} finally {
  await host.stop();
}
