// The counts of the sidebar and the statistics panels read the items through the live counts
// index, as the real index plans them: no count walks the rows of `items` (whose content_json
// comes before the status columns), so their cost stays that of the index at any size.
import { describe, expect, test } from "vitest";
import { useEmptyLibraryHost } from "../../test/library-fixture";
import { LibraryDatabase } from "../database/library-database";
import type { LibraryDatabaseDriver, SqlRow, SqlStatement } from "../database/sql";
import { NativeLibraryDatabaseDriver } from "../native-command-bridge";
import { getOverview, getViewStats } from "./library-counts";
import { placeForView } from "./library-query";

useEmptyLibraryHost();

class ReadRecorder implements LibraryDatabaseDriver {
  readonly native = new NativeLibraryDatabaseDriver();
  reads: SqlStatement[] = [];
  queryRows(statement: SqlStatement): Promise<SqlRow[]> {
    this.reads.push(statement);
    return this.native.queryRows(statement);
  }
  executeTransaction(statements: SqlStatement[]): Promise<void> {
    return this.native.executeTransaction(statements);
  }
}

// The plan lines that touch `items` (its own name or the duplicates' alias).
async function itemsPlan(native: NativeLibraryDatabaseDriver, statement: SqlStatement): Promise<string[]> {
  const rows = await native.queryRows({ sql: `EXPLAIN QUERY PLAN ${statement.sql}`, params: statement.params });
  return rows.map((row) => String(row[3])).filter((detail) => /^(SCAN|SEARCH) (items|same_source)\b/.test(detail));
}

type Counts = (database: LibraryDatabase) => Promise<unknown>;

const countCases: [string, Counts][] = [
  ["the overview", (database) => getOverview(database)],
  ...["all", "inbox", "favorites", "x-bookmarks", "duplicates", "archive", "trash", "collection:col_a"].map(
    (view): [string, Counts] => [`the view statistics of "${view}"`, (database) => getViewStats(database, placeForView(view))],
  ),
];

describe("counts read the live counts index", () => {
  test.each(countCases)("%s", async (_name, counts) => {
    const driver = new ReadRecorder();
    const database = new LibraryDatabase(driver);
    await database.initialize();
    driver.reads = [];
    await counts(database);
    expect(driver.reads.length).toBeGreaterThan(0);
    for (const statement of driver.reads) {
      const plan = await itemsPlan(driver.native, statement);
      expect(plan.length, statement.sql).toBeGreaterThan(0);
      for (const line of plan) expect(line, statement.sql).toMatch(/ USING (COVERING )?INDEX (items_live_counts_idx|items_index_state_idx)\b/);
    }
  });
});
