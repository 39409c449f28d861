// In-app benchmark: the real executable under WebDriver over a generated library (BENCH_ITEMS,
// default 100000), each figure beside its anchor in the same run:
//   (1) the rebuild of the empty index from the folder as the main window opens the library,
//       beside reading and parsing the same item.json files straight from the disk;
//   (2) a first page of words and (3) the overview counts, each statement sent by the main
//       window's page through the application's IPC scheme and timed there, beside the same
//       SQL in the sqlite3 shell; the words page also with the bytes of its rows, and again with
//       each row's whole content;
//   (4) the minute after one save: the page's IPC calls and its longest held stretch, beside a
//       quiet minute.
// Not part of the tests; prints its figures.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, renameSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { WebDriver } from "selenium-webdriver";
import { pageLoaded, startApp, writePageStorage, type RunningApp } from "../e2e/app";
import { screenshot } from "../e2e/screens";
import { LibraryDatabase } from "../library/database/library-database";
import type { LibraryDatabaseDriver, SqlParam, SqlRow, SqlStatement } from "../library/database/sql";
import { ItemRepository, type LibraryStorage } from "../library/repositories/item-repository";
import { getOverview } from "../library/search/library-counts";
import { libraryQueryFor, placeForView } from "../library/search";
import { generateLibrary, WORD_A, WORD_B } from "./generated-library";

const ITEM_COUNT = Number(process.env.BENCH_ITEMS ?? 100_000);
const RUNS = 9;
const quarn = process.env.QUARN_EXECUTABLE ?? "";

const median = (values: number[]) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const fmt = (ms: number) => (ms < 10 ? ms.toFixed(2) : ms.toFixed(1)).padStart(8);

const pause = (ms: number) => new Promise((r) => setTimeout(r, ms));

async function until(check: () => boolean | Promise<boolean>, what: string, ms: number, every = 20): Promise<void> {
  const deadline = Date.now() + ms;
  while (!(await check())) {
    if (Date.now() > deadline) throw new Error(`Timed out waiting for ${what}`);
    await pause(every);
  }
}

// Runs the statements in the main window's page at once, each as the page's command bridge
// sends it (POST to the IPC scheme); gives their rows and the page's time for all of them.
async function inPage(driver: WebDriver, statements: SqlStatement[]): Promise<{ ms: number; rows: SqlRow[][] }> {
  const script = `const done = arguments[arguments.length - 1];
    const statements = arguments[0];
    const started = performance.now();
    Promise.all(statements.map(async (statement) => {
      const answer = await fetch("ipc://localhost/query_library_database", {
        method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ statement }) });
      const text = await answer.text();
      if (!answer.ok) throw new Error(text);
      return JSON.parse(text);
    })).then((rows) => done({ ms: performance.now() - started, rows }), (error) => done({ error: String(error) }));`;
  const answer = (await driver.executeAsyncScript(script, statements)) as { ms: number; rows: SqlRow[][]; error?: string };
  if (answer.error) throw new Error(answer.error);
  return answer;
}

// Sends each read of a repository call through the page, adding up the page's times.
class PageDriver implements LibraryDatabaseDriver {
  pageMs = 0;
  recorded: SqlStatement[] = [];
  constructor(private readonly driver: WebDriver) {}
  async queryRows(statement: SqlStatement): Promise<SqlRow[]> {
    this.recorded.push(statement);
    const { ms, rows } = await inPage(this.driver, [statement]);
    this.pageMs += ms;
    return rows[0];
  }
  executeTransaction(): Promise<void> {
    throw new Error("the benchmark only reads");
  }
}

function sqlLiteral(value: SqlParam): string {
  if (value === null) return "NULL";
  if (typeof value === "boolean") return value ? "1" : "0";
  if (typeof value === "number") return String(value);
  return `'${value.replaceAll("'", "''")}'`;
}

// Wall time per run of the statements in one sqlite3 shell session: RUNS + 1 runs less one run.
function sqliteShellMs(file: string, statements: SqlStatement[]): number {
  const session = (times: number) => {
    // The app may be writing (jobs after the rebuild): wait for its lock as the app does.
    const lines = [".timeout 5000", ".output /dev/null"];
    for (let i = 0; i < times; i++) {
      for (const statement of statements) {
        statement.params.forEach((value, at) => lines.push(`.parameter set ?${at + 1} "${sqlLiteral(value)}"`));
        lines.push(`${statement.sql};`);
        lines.push(".parameter clear");
      }
    }
    const started = performance.now();
    execFileSync("sqlite3", ["-bail", file], { input: lines.join("\n") + "\n", encoding: "utf8" });
    return performance.now() - started;
  };
  session(1);
  const once = median([session(1), session(1), session(1)]);
  return Math.max(0, (session(RUNS + 1) - once) / RUNS);
}

// The anchor of the rebuild: every item.json of the folder read and parsed from the disk.
function readFolderMs(library: string): number {
  const started = performance.now();
  const folder = join(library, "items");
  let read = 0;
  for (const name of readdirSync(folder)) {
    JSON.parse(readFileSync(join(folder, name, "item.json"), "utf8"));
    read++;
  }
  if (read !== ITEM_COUNT) throw new Error(`read ${read} records`);
  return performance.now() - started;
}

// Counts the page's calls to the IPC scheme by command and the longest lateness of a 10 ms
// timer, both from now on.
const minuteProbe = `
  window.__ipcCalls = new Map();
  window.__held = { max: 0, last: performance.now() };
  if (!window.__probing) {
    window.__probing = true;
    const original = window.fetch;
    window.fetch = function (input, init) {
      const url = typeof input === "string" ? input : input instanceof URL ? input.href : input.url;
      if (url.startsWith("ipc://")) {
        const command = url.replace(/^ipc:\\/\\/localhost\\//, "");
        window.__ipcCalls.set(command, (window.__ipcCalls.get(command) ?? 0) + 1);
      }
      return original.call(this, input, init);
    };
    const tick = () => {
      const now = performance.now();
      window.__held.max = Math.max(window.__held.max, now - window.__held.last);
      window.__held.last = now;
      setTimeout(tick, 10);
    };
    tick();
  }`;

// An entry left in the browser inbox as the browser host leaves it: written whole, then renamed.
function leaveInInbox(library: string, entry: unknown): void {
  const inbox = join(library, ".local", "inbox");
  mkdirSync(inbox, { recursive: true });
  const name = `${Date.now()}-0000000000000001.json`;
  writeFileSync(join(inbox, `${name}.partial`), JSON.stringify(entry));
  renameSync(join(inbox, `${name}.partial`), join(inbox, name));
}

async function main(): Promise<void> {
  if (!quarn) throw new Error("QUARN_EXECUTABLE must name the executable");
  const home = mkdtempSync(join(tmpdir(), "quarn-in-app-bench-"));
  const library = join(home, "Quarn");
  const indexFile = join(library, ".local", "index.sqlite");
  const marker = join(library, ".local", "rebuild-in-progress.json");
  let session: RunningApp | undefined;
  try {
    console.log(`Transport: the main window's page calls the application's own IPC scheme (WebKitGTK, no HTTP), under WebDriver`);
    // Onboarding finished, so that the start opens the library.
    writePageStorage(home, { "quarn.onboarding.finished": "true" });

    let started = performance.now();
    generateLibrary(library, ITEM_COUNT);
    console.log(`Generated ${ITEM_COUNT} item folders in ${((performance.now() - started) / 1000).toFixed(1)} s`);
    execFileSync("sync");
    const folderMs = median([readFolderMs(library), readFolderMs(library), readFolderMs(library)]);

    // (1) The main window opens the library and rebuilds its empty index from the folder.
    session = await startApp(undefined, { home, executable: quarn });
    await pageLoaded(session);
    await until(() => existsSync(indexFile), "the library index", 120000);
    started = performance.now();
    // The rebuild marker is written once every record has been read, before the first slice.
    await until(() => existsSync(marker), "the rebuild to start", 600000);
    const readSeconds = (performance.now() - started) / 1000;
    // What the window shows while the slices are written.
    await screenshot(session, "in-app-benchmark-rebuilding.png");
    await until(() => !existsSync(marker), "the rebuild to finish", 3600000, 50);
    const rebuildSeconds = (performance.now() - started) / 1000;
    const rows = execFileSync("sqlite3", [indexFile, "SELECT count(*) FROM items"], { encoding: "utf8" }).trim();
    console.log(
      `\n(1) rebuild in the app, from the index's creation to the end of its last slice: ${ITEM_COUNT} items in ${rebuildSeconds.toFixed(1)} s` +
        ` = ${Math.round(ITEM_COUNT / rebuildSeconds)} items/s (rows in the index: ${rows});` +
        ` reading the records ${readSeconds.toFixed(1)} s, the slices ${(rebuildSeconds - readSeconds).toFixed(1)} s\n` +
        `    anchor: reading and parsing the same ${ITEM_COUNT} item.json files from the disk: ${(folderMs / 1000).toFixed(2)} s`,
    );
    // Let the library context's own first reads settle before timing.
    await pause(3000);

    const driver = session.driver;
    const pageDriver = new PageDriver(driver);
    const database = new LibraryDatabase(pageDriver);
    // Reads only: the repository's folder and embedding index are never reached.
    const repository = new ItemRepository({ database, deviceId: "dev_BenchDevice1" } as LibraryStorage);

    // (2) A first page of words: the page's statements as the repository sends them.
    const words = `${WORD_A} ${WORD_B}`;
    const query = libraryQueryFor(placeForView("all"), words, []);
    const pageTimes: number[] = [];
    let pageStatements: SqlStatement[] = [];
    for (let run = 0; run < RUNS; run++) {
      pageDriver.pageMs = 0;
      pageDriver.recorded = [];
      await repository.listMatchingItems(query);
      pageTimes.push(pageDriver.pageMs);
      pageStatements = pageDriver.recorded;
    }
    const answerBytes = async (statements: SqlStatement[]) => {
      const { rows } = await inPage(driver, statements);
      return rows.reduce((sum, answer) => sum + JSON.stringify(answer).length, 0);
    };
    console.log(
      `\n(2) first page of words "${words}" (all, widened), ${pageStatements.length} statement(s), each timed in the page and added up, median of ${RUNS}:\n` +
        `    through the app ${fmt(median(pageTimes))} ms | anchor, the same SQL in the sqlite3 shell ${fmt(sqliteShellMs(indexFile, pageStatements))} ms` +
        ` | ${await answerBytes(pageStatements)} bytes of rows`,
    );
    // Beside it, the same statements with each row's whole content, as a page read before its
    // long texts were cut for the cards.
    const wholeStatements = pageStatements.map((statement) => ({ ...statement, sql: statement.sql.replace(/CASE WHEN \("items"\."kind" = 'note'.*?ELSE (?:"items"\.)?"content_json" END/, '"content_json"').replace(/CASE WHEN \("items"\."kind" = 'note'.*?THEN 1 ELSE 0 END/, "0") }));
    const wholeTimes: number[] = [];
    for (let run = 0; run < RUNS; run++) {
      let ms = 0;
      for (const statement of wholeStatements) ms += (await inPage(driver, [statement])).ms;
      wholeTimes.push(ms);
    }
    console.log(
      `    whole contents: through the app ${fmt(median(wholeTimes))} ms | the same SQL in the sqlite3 shell ${fmt(sqliteShellMs(indexFile, wholeStatements))} ms` +
        ` | ${await answerBytes(wholeStatements)} bytes of rows`,
    );

    // (3) The overview counts: their statements sent together, as the repository sends them.
    const recorder: SqlStatement[] = [];
    await getOverview(new LibraryDatabase({ queryRows: async (s) => (recorder.push(s), []), executeTransaction: async () => {} }));
    const overviewTimes: number[] = [];
    for (let run = 0; run < RUNS; run++) overviewTimes.push((await inPage(driver, recorder)).ms);
    console.log(
      `\n(3) overview counts, ${recorder.length} statements sent at once, median of ${RUNS}:\n` +
        `    through the app ${fmt(median(overviewTimes))} ms | anchor, the same SQL one after another in the sqlite3 shell ${fmt(sqliteShellMs(indexFile, recorder))} ms`,
    );
    // (4) One save, and the minute after it: the page's calls to the IPC scheme and its longest
    // held stretch (a timer's lateness), beside the same minute with no save before it.
    // First the jobs' own first pass over the library ends: ten seconds with almost no calls.
    await driver.executeScript(minuteProbe);
    const settling = performance.now();
    for (let before = -1; ; ) {
      await pause(10_000);
      const now = (await driver.executeScript("return [...window.__ipcCalls.values()].reduce((a, b) => a + b, 0)")) as number;
      if (before >= 0 && now - before < 10) break;
      if (performance.now() - settling > 1_800_000) throw new Error("the jobs didn't settle in 30 minutes");
      before = now;
    }
    console.log(`\n(4) the jobs' first pass after the start ended ${((performance.now() - settling) / 1000).toFixed(0)} s after the counts above`);
    for (const label of ["a quiet minute (anchor)", "the minute after one saved note"]) {
      await driver.executeScript(minuteProbe);
      if (label.startsWith("the minute after")) leaveInInbox(library, { kind: "note", text: "One more note" });
      await pause(60_000);
      const { calls, max } = (await driver.executeScript("return { calls: Object.fromEntries(window.__ipcCalls), max: window.__held.max }")) as {
        calls: Record<string, number>;
        max: number;
      };
      const total = Object.values(calls).reduce((sum, n) => sum + n, 0);
      const top = Object.entries(calls)
        .sort((a, b) => b[1] - a[1])
        .slice(0, 6)
        .map(([command, n]) => `${command} ${n}`)
        .join(", ");
      console.log(`\n(4) ${label}: ${total} IPC calls (${top || "none"}); the page's longest held stretch ${max.toFixed(0)} ms`);
    }
    console.log(
      "\nLeft as fixed: meaning search fetches the model id of each match from the vector table, and an embedding upsert" +
        " first deletes by item id, a cost that grows with the table (scripts/bench-embedding-index.sh measures both).",
    );
  } finally {
    // Waits for the app to end, so that nothing is left holding the HOME.
    await session?.stop({ keepHome: true });
    rmSync(home, { recursive: true, force: true });
  }
}

await main();
