// Search benchmark: a generated library of mixed items in a real folder, opened with the index
// rebuild through the test host, then word search pages, a tag pill, place pages and the
// overview counts, each through the command bridge and beside it the same SQL in the sqlite3 shell.
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { setShellTransport } from "../pages/shell";
import { startTestHost } from "../test/test-host";
import { BENCH_DEVICE, generateLibrary, WORD_A, WORD_B, WORD_FOLDED } from "./generated-library";
import { LibraryDatabase } from "../library/database/library-database";
import type { LibraryDatabaseDriver, SqlParam, SqlRow, SqlStatement } from "../library/database/sql";
import { EmbeddingIndex } from "../library/embeddings/embedding-index";
import { LibraryFolder } from "../library/folder/folder-records";
import { ItemRepository } from "../library/repositories/item-repository";
import { openLibraryService } from "../library/library-service";
import { LibraryFileAccess, NativeEmbeddingStorage, NativeLibraryDatabaseDriver } from "../library/native-command-bridge";
import { libraryQueryFor, placeForView, tagPill, type LibraryQuery } from "../library/search";

const ITEM_COUNT = Number(process.env.BENCH_ITEMS ?? 100_000);
const RUNS = 20;

// --- Measuring.

// Records what each call sends. A call that finds its kept-alive connection closed by the test
// host is sent once more and counted.
class RecordingDriver implements LibraryDatabaseDriver {
  private readonly native = new NativeLibraryDatabaseDriver();
  recorded: SqlStatement[] = [];
  resent = 0;
  async queryRows(statement: SqlStatement): Promise<SqlRow[]> {
    this.recorded.push(statement);
    try {
      return await this.native.queryRows(statement);
    } catch (error) {
      if (error !== "Quarn couldn't reach the desktop app.") throw error;
      this.resent++;
      return this.native.queryRows(statement);
    }
  }
  executeTransaction(statements: SqlStatement[]): Promise<void> {
    return this.native.executeTransaction(statements);
  }
}

const median = (values: number[]) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

async function timed(run: () => Promise<unknown>): Promise<number> {
  const times: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    const started = performance.now();
    await run();
    times.push(performance.now() - started);
  }
  return median(times);
}

function sqlLiteral(value: SqlParam): string {
  if (value === null) return "NULL";
  if (typeof value === "boolean") return value ? "1" : "0";
  if (typeof value === "number") return String(value);
  return `'${value.replaceAll("'", "''")}'`;
}

// Wall time per run of the statement in the sqlite3 shell: one session running it RUNS + 1
// times less one running it once, over RUNS (the shell's own timer has only millisecond steps).
function sqliteShellMs(file: string, statement: SqlStatement): number {
  const session = (times: number) => {
    const lines = [".output /dev/null"];
    statement.params.forEach((value, at) => lines.push(`.parameter set ?${at + 1} "${sqlLiteral(value)}"`));
    for (let i = 0; i < times; i++) lines.push(`${statement.sql};`);
    const started = performance.now();
    const output = execFileSync("sqlite3", ["-bail", file], { input: lines.join("\n") + "\n", encoding: "utf8" });
    if (output.trim() !== "") throw new Error(`sqlite3 said: ${output.slice(0, 300)}`);
    return performance.now() - started;
  };
  session(1);
  const once = median([session(1), session(1), session(1)]);
  return Math.max(0, (session(RUNS + 1) - once) / RUNS);
}

function queryPlan(file: string, statement: SqlStatement): string {
  const lines = statement.params.map((value, at) => `.parameter set ?${at + 1} "${sqlLiteral(value)}"`);
  lines.push(`EXPLAIN QUERY PLAN ${statement.sql};`);
  const output = execFileSync("sqlite3", [file], { input: lines.join("\n") + "\n", encoding: "utf8" });
  return output
    .split("\n")
    .filter((line) => /SCAN|SEARCH|USE TEMP|CORRELATED|LIST SUBQUERY/.test(line))
    .map((line) => line.replace(/^[|`\- ]+/, ""))
    .join("; ");
}

const fmt = (ms: number) => (ms < 10 ? ms.toFixed(2) : ms.toFixed(1)).padStart(7);

async function main(): Promise<void> {
  const quiet = console.info;
  console.info = () => {};
  // BENCH_COMPRESSION=on lets the host compress its answers, as it did before it kept them plain.
  const compressed = process.env.BENCH_COMPRESSION === "on";
  const host = await startTestHost();
  try {
    setShellTransport({ kind: "test-host", url: host.url, compressed });
    const cpu = execFileSync("sh", ["-c", "grep -m1 'model name' /proc/cpuinfo | cut -d: -f2"], { encoding: "utf8" }).trim();
    quiet(`CPU: ${cpu}; sqlite3 ${execFileSync("sqlite3", ["--version"], { encoding: "utf8" }).split(" ")[0]}; ${RUNS} runs per median`);
    quiet(
      `Transport: the test host, HTTP/1.1 on 127.0.0.1 with kept-alive connections and ${compressed ? "gzip-compressed" : "uncompressed"} answers ` +
        "(the application's own IPC scheme: scripts/bench-in-app.sh)",
    );

    let started = performance.now();
    generateLibrary(host.libraryFolder, ITEM_COUNT);
    quiet(`Generated ${ITEM_COUNT} item folders in ${((performance.now() - started) / 1000).toFixed(1)} s`);

    // (1) Opening with the rebuild from the folder.
    started = performance.now();
    const service = await openLibraryService({
      database: new NativeLibraryDatabaseDriver(),
      embeddingStorage: new NativeEmbeddingStorage(),
      files: new LibraryFileAccess("library"),
    });
    const openSeconds = (performance.now() - started) / 1000;
    const indexFile = join(host.libraryFolder, ".local", "index.sqlite");
    const rowCount = execFileSync("sqlite3", [indexFile, "SELECT count(*) FROM items"], { encoding: "utf8" }).trim();
    quiet(`\n(1) openLibraryService with the rebuild: ${ITEM_COUNT} items in ${openSeconds.toFixed(1)} s = ${Math.round(ITEM_COUNT / openSeconds)} items/s (rows in index: ${rowCount})`);
    void service;

    // A repository over a recording driver, to see what each call sends.
    const driver = new RecordingDriver();
    const database = new LibraryDatabase(driver);
    await database.initialize();
    const embeddingIndex = new EmbeddingIndex(new NativeEmbeddingStorage());
    const items = new ItemRepository({ database, folder: new LibraryFolder(new LibraryFileAccess("library")), embeddingIndex, deviceId: BENCH_DEVICE });

    const all = placeForView("all");
    const cases: { name: string; run: () => Promise<unknown>; count: () => Promise<number> }[] = [];
    const page = (name: string, query: LibraryQuery) =>
      cases.push({
        name,
        run: () => items.listMatchingItems(query),
        count: async () => (await items.listMatchingItemIds(query)).length,
      });
    page(`(2) first page, words "${WORD_A} ${WORD_B}" (all, widened)`, libraryQueryFor(all, `${WORD_A} ${WORD_B}`, []));
    page(`(2) first page, tag pill "travel" (all, widened)`, libraryQueryFor(all, "", [tagPill("travel")]));
    // Words outside ASCII compare casefold() of every searched column; ASCII words keep plain LIKE.
    // The sqlite3 shell has no casefold(), so those statements are timed through the bridge only.
    page(`(4) first page, ASCII word "${WORD_A}" (plain LIKE)`, libraryQueryFor(all, WORD_A, []));
    page(`(4) first page, word "${WORD_FOLDED.toLowerCase()}" (casefold)`, libraryQueryFor(all, WORD_FOLDED.toLowerCase(), []));
    page(`(4) first page, ASCII word found nowhere "qqzz" (plain LIKE, every row)`, libraryQueryFor(all, "qqzz", []));
    page(`(4) first page, word found nowhere "qqzzé" (casefold, every row)`, libraryQueryFor(all, "qqzzé", []));
    // The status index gives list order, so a first page stops after 41 passing rows; the
    // X-bookmark condition (json_extract of content_json, no index) is then judged on those only.
    page(`    first page of "all" (X-bookmark condition on the rows walked)`, libraryQueryFor(all, "", []));
    page(`    first page of "inbox" (X-bookmark condition on the rows walked)`, libraryQueryFor(placeForView("inbox"), "", []));
    // Counts judge it on every live row, read from the live counts index (no content_json).
    cases.push({ name: `    view stats of "all" (X-bookmark condition from the live counts index)`, run: () => items.getViewStats(all), count: async () => 0 });
    cases.push({ name: "(3) overview counts (X-bookmark condition from the live counts index)", run: () => items.getOverview(), count: async () => 0 });

    quiet("\n" + "Per case: the repository call (median), its statements sent one by one through the bridge (sum of medians), the same statements in the sqlite3 shell (sum of per-run means), bridge/shell.");
    const quietError = console.error;
    console.error = () => {};
    for (const entry of cases) {
      const matches = await entry.count();
      driver.recorded = [];
      await entry.run();
      const statements = [...driver.recorded];
      const callMs = await timed(entry.run);
      // Every statement the call sends, through the bridge one at a time and in the shell.
      let bridgeMs = 0;
      let shellMs = 0;
      const plans: string[] = [];
      let shellCanRun = true;
      for (const statement of statements) {
        bridgeMs += await timed(() => driver.queryRows(statement));
        if (statement.sql.includes("casefold(")) {
          shellCanRun = false;
          plans.push("(casefold: not in the sqlite3 shell)");
          continue;
        }
        shellMs += sqliteShellMs(indexFile, statement);
        plans.push(queryPlan(indexFile, statement));
      }
      const shell = shellCanRun
        ? `sqlite3 shell ${fmt(shellMs)} ms | ratio ${(bridgeMs / Math.max(shellMs, 0.001)).toFixed(1)}x`
        : "sqlite3 shell n/a";
      quiet(
        `${entry.name}${matches ? ` [${matches} matches]` : ""}\n` +
          `    call ${fmt(callMs)} ms | ${statements.length} statement(s) via bridge ${fmt(bridgeMs)} ms | ${shell}`,
      );
      quiet(`    plan: ${plans[0]}`);
      for (const plan of plans.slice(1)) quiet(`          ${plan}`);
    }
    console.error = quietError;
    quiet(`\nCalls sent again after the test host closed a kept-alive connection: ${driver.resent}`);
  } finally {
    console.info = quiet;
    await host.stop();
  }
}

await main();
