// Search benchmark: a generated library of mixed items in a real folder, opened with the index
// rebuild through the test host, then word search pages, a tag pill, place pages and the
// overview counts, each through the command bridge and beside it the same SQL in the sqlite3 shell.
import { execFileSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { setShellTransport } from "../pages/shell";
import { startTestHost } from "../test/test-host";
import { LibraryDatabase } from "../library/database/library-database";
import type { LibraryDatabaseDriver, SqlParam, SqlRow, SqlStatement } from "../library/database/sql";
import { EmbeddingIndex } from "../library/embeddings/embedding-index";
import { collectionsFileText, itemRecordFileText, LibraryFolder, type CollectionRecord, type StoredItemRecord } from "../library/folder-records";
import type { ItemContent } from "../library/item-content";
import type { ItemRecord } from "../library/item-record";
import { ItemRepository } from "../library/item-repository";
import { openLibraryService } from "../library/library-service";
import { LibraryFileAccess, NativeEmbeddingStorage, NativeLibraryDatabaseDriver } from "../library/native-command-bridge";
import { withComputedSize } from "../library/new-items";
import { libraryQueryFor, placeForView, tagPill, type LibraryQuery } from "../library/search";

const ITEM_COUNT = Number(process.env.BENCH_ITEMS ?? 100_000);
const RUNS = 20;
const DEVICE = "dev_BenchDevice1";

// --- A deterministic library.

let seed = 20260311;
function random(): number {
  seed = (seed * 1664525 + 1013904223) >>> 0;
  return seed / 2 ** 32;
}
const pick = <T>(list: readonly T[]): T => list[Math.floor(random() * list.length)];

const VOCABULARY = Array.from({ length: 1500 }, (_, i) => `w${i.toString(36)}${"aeiou"[i % 5]}${"nrstl"[(i >> 2) % 5]}`);
// Words with a known share of the items: each is put into about 5% of them.
const WORD_A = "lantern";
const WORD_B = "meadow";
// A word with a letter outside ASCII, written with a capital at the start of every 20th note
// (about 1.25% of the items; no random draw, so the rest of the library stays as it was).
const WORD_FOLDED = "Ölfass";
const TAGS = [...Array.from({ length: 300 }, (_, i) => `topic ${i}`), "travel", "travel japan", "reading", "recipes to try", "work"];

function words(count: number): string {
  const out: string[] = [];
  for (let i = 0; i < count; i++) out.push(pick(VOCABULARY));
  if (random() < 0.05) out.splice(Math.floor(random() * out.length), 0, WORD_A);
  if (random() < 0.05) out.splice(Math.floor(random() * out.length), 0, WORD_B);
  return out.join(" ");
}

function contentOf(at: number): { content: ItemContent; title: string; extra: Partial<ItemRecord> } {
  const roll = random();
  const url = `https://site${at % 997}.example/page/${at}`;
  const source = { sourceAction: { href: url, label: "Open", provider: "website" as const } };
  if (roll < 0.25) {
    const drawn = words(10 + Math.floor(random() * 60));
    const text = at % 20 === 7 ? `${WORD_FOLDED} ${drawn}` : drawn;
    return { content: { kind: "note", note: { text, palette: pick(["sand", "sage", "sea", "lilac"] as const) } }, title: text.slice(0, 60), extra: {} };
  }
  if (roll < 0.45) {
    return { content: { kind: "link", url, description: words(20) }, title: words(6), extra: source };
  }
  if (roll < 0.55) {
    const markdown = Array.from({ length: 8 }, () => words(60)).join("\n\n");
    return {
      content: { kind: "article", article: { title: words(6), readingMinutes: 4, markdown, sourceUrl: url } },
      title: words(6),
      extra: source,
    };
  }
  if (roll < 0.63) {
    const text = words(30);
    return { content: { kind: "post", platform: "x", post: { author: "Ann", handle: "ann", text, xBookmark: true } }, title: text.slice(0, 60), extra: {} };
  }
  if (roll < 0.7) {
    const title = words(5);
    return {
      content: { kind: "video", video: { title, creator: "Cat", poster: `${url}.jpg`, duration: "3:10", source: "web", youtubeId: `v${at}` } },
      title,
      extra: source,
    };
  }
  if (roll < 0.8) {
    return { content: { kind: "code", snippet: { code: words(40), language: "typescript" } }, title: words(3), extra: {} };
  }
  if (roll < 0.9) {
    return {
      content: { kind: "list", entries: Array.from({ length: 5 }, (_, n) => ({ id: `e${at}x${n}`, text: words(4), checked: n % 2 === 0 })) },
      title: words(3),
      extra: {},
    };
  }
  return { content: { kind: "quote", quote: { text: words(25), by: "Someone" } }, title: words(4), extra: {} };
}

const COLLECTIONS: CollectionRecord[] = Array.from({ length: 20 }, (_, i) => ({
  id: `col_${i}`,
  name: `Collection ${i}`,
  description: "",
  icon: "folder",
  createdAt: "2024-01-01T00:00:00.000Z",
  changedAt: `2024-01-01T00:00:00.000Z#${DEVICE}`,
}));

function generateLibrary(libraryFolder: string): void {
  const start = Date.parse("2022-01-01T00:00:00.000Z");
  const step = Math.floor((Date.parse("2026-03-01T00:00:00.000Z") - start) / ITEM_COUNT);
  mkdirSync(join(libraryFolder, "items"), { recursive: true });
  writeFileSync(join(libraryFolder, "collections.json"), collectionsFileText(new Map(COLLECTIONS.map((c) => [c.id, c]))));
  for (let at = 0; at < ITEM_COUNT; at++) {
    const { content, title, extra } = contentOf(at);
    const tagCount = Math.floor(random() * 4);
    const tags = [...new Set(Array.from({ length: tagCount }, () => pick(TAGS)))];
    const statusRoll = random();
    const record = withComputedSize({
      id: `bench${at.toString().padStart(6, "0")}`,
      title,
      content,
      note: random() < 0.1 ? words(8) : "",
      tags,
      collectionIds: random() < 0.3 ? [pick(COLLECTIONS).id] : [],
      createdAt: new Date(start + at * step).toISOString(),
      favorite: random() < 0.05,
      status: statusRoll < 0.9 ? "active" : statusRoll < 0.97 ? "archived" : "trash",
      appearance: { dominantColor: pick(["#e45757", "#5e86c7", "#5c9c6d", "#cfc8b9"]) },
      ...(random() < 0.2 ? { indexText: words(30), indexState: "indexed" as const } : {}),
      ...extra,
    } as ItemRecord);
    const stored: StoredItemRecord = { ...record, changedAt: `${record.createdAt}#${DEVICE}` };
    const folder = join(libraryFolder, "items", stored.id);
    mkdirSync(folder);
    writeFileSync(join(folder, "item.json"), itemRecordFileText(stored));
  }
}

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
  const host = await startTestHost();
  try {
    setShellTransport({ kind: "test-host", url: host.url });
    const cpu = execFileSync("sh", ["-c", "grep -m1 'model name' /proc/cpuinfo | cut -d: -f2"], { encoding: "utf8" }).trim();
    quiet(`CPU: ${cpu}; sqlite3 ${execFileSync("sqlite3", ["--version"], { encoding: "utf8" }).split(" ")[0]}; ${RUNS} runs per median`);

    let started = performance.now();
    generateLibrary(host.libraryFolder);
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
    const items = new ItemRepository({ database, folder: new LibraryFolder(new LibraryFileAccess("library")), embeddingIndex, deviceId: DEVICE });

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
    // Counts judge it on every live row, parsing each row's content_json.
    cases.push({ name: `    view stats of "all" (X-bookmark condition on every live row)`, run: () => items.getViewStats(all), count: async () => 0 });
    cases.push({ name: "(3) overview counts (X-bookmark condition on every live row)", run: () => items.getOverview(), count: async () => 0 });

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
