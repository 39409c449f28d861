import { describe, expect, test, vi } from "vitest";
import { LibraryDatabase } from "./library-database";
import { libraryMigrations } from "./migrations";
import type { LibraryDatabaseDriver, SqlRow, SqlStatement } from "./sql";

// Records every transaction and answers the journal read with the given newest row.
function recordingDriver(newestJournalRow?: SqlRow) {
  const transactions: SqlStatement[][] = [];
  const reads: SqlStatement[] = [];
  const driver: LibraryDatabaseDriver = {
    queryRows: async (statement) => {
      reads.push(statement);
      return newestJournalRow ? [newestJournalRow] : [];
    },
    executeTransaction: async (statements) => {
      transactions.push(statements);
    },
  };
  return { driver, transactions, reads };
}

const statementsOf = (n: number) => libraryMigrations[n].statements.length;

describe("migrations", () => {
  test("a fresh index gets the journal, then all migrations with their journal rows in one transaction", async () => {
    const { driver, transactions } = recordingDriver();
    await new LibraryDatabase(driver).initialize();
    expect(transactions).toHaveLength(2);
    expect(transactions[0]).toHaveLength(1);
    expect(transactions[0][0].sql).toMatch(/^CREATE TABLE IF NOT EXISTS `library_migrations`/);
    expect(transactions[1]).toHaveLength(statementsOf(0) + statementsOf(1) + statementsOf(2) + statementsOf(3) + 4);
    const journalRows = transactions[1].filter((s) => s.sql.startsWith("INSERT INTO `library_migrations`"));
    expect(journalRows.map((s) => s.params)).toEqual(libraryMigrations.map((m) => [m.hash, m.createdAt]));
  });

  test.each([
    ["at migration 2 only migrations 3 and 4 run", 1792187775325, statementsOf(2) + statementsOf(3) + 2],
    ["at migration 3 only migration 4 runs", 1792436573396, statementsOf(3) + 1],
    ["at migration 4 an empty list is still sent", 1797385424279, 0],
    ["a journal time given as text is compared as a number", "1792108338914", statementsOf(1) + statementsOf(2) + statementsOf(3) + 3],
  ])("%s", async (_name, createdAt, expected) => {
    const { driver, transactions } = recordingDriver([null, "hash", createdAt]);
    await new LibraryDatabase(driver).initialize();
    expect(transactions).toHaveLength(2);
    expect(transactions[1]).toHaveLength(expected);
  });

  test("two initialize calls at once share one run; a failed run is forgotten", async () => {
    const { driver, transactions } = recordingDriver();
    const db = new LibraryDatabase(driver);
    await Promise.all([db.initialize(), db.initialize()]);
    expect(transactions).toHaveLength(2);

    let fail = true;
    const flaky: LibraryDatabaseDriver = {
      queryRows: async () => [],
      executeTransaction: async () => {
        if (fail) throw "Library index: disk I/O error";
      },
    };
    const other = new LibraryDatabase(flaky);
    vi.spyOn(console, "error").mockImplementation(() => {});
    await expect(other.initialize()).rejects.toBe("Library index: disk I/O error");
    fail = false;
    await expect(other.initialize()).resolves.toBeUndefined();
  });
});

describe("write queue", () => {
  test("tasks run in order; a failure does not stop the queue; listeners hear successful local tasks only", async () => {
    const db = new LibraryDatabase(recordingDriver().driver);
    const events: string[] = [];
    db.onLocalChange(() => events.push("changed"));
    const task = (name: string, fails = false) => async () => {
      events.push(name);
      await new Promise((r) => setTimeout(r, 5));
      if (fails) throw new Error(`${name} failed`);
      return name;
    };
    const a = db.enqueueWrite(task("A"));
    const b = db.enqueueWrite(task("B", true));
    const c = db.enqueueWrite(task("C"));
    const s = db.enqueueWrite(task("S"), "sync");
    await expect(a).resolves.toBe("A");
    await expect(b).rejects.toThrow("B failed");
    await expect(c).resolves.toBe("C");
    await expect(s).resolves.toBe("S");
    await db.waitForPendingWrites();
    expect(events).toEqual(["A", "changed", "B", "C", "changed", "S"]);
  });

  test("a read waits for the writes queued before it", async () => {
    const db = new LibraryDatabase(recordingDriver().driver);
    const done: string[] = [];
    void db.enqueueWrite(async () => {
      await new Promise((r) => setTimeout(r, 10));
      done.push("first");
    });
    void db.enqueueWrite(async () => {
      done.push("second");
    });
    const seen = await db.read(async () => [...done]);
    expect(seen).toEqual(["first", "second"]);
  });

  test("a removed listener hears nothing", async () => {
    const db = new LibraryDatabase(recordingDriver().driver);
    const heard = vi.fn();
    const remove = db.onLocalChange(heard);
    remove();
    await db.enqueueWrite(async () => 1);
    await db.waitForPendingWrites();
    expect(heard).not.toHaveBeenCalled();
  });
});

describe("statement builder", () => {
  test("reads go to queryRows with bound parameters; single-row reads of nothing give an empty row", async () => {
    const { driver, reads } = recordingDriver();
    const db = new LibraryDatabase(driver);
    const { items } = await import("./schema");
    const { eq } = await import("drizzle-orm");
    const rows = await db.queries.select({ id: items.id }).from(items).where(eq(items.title, "x")).all();
    expect(rows).toEqual([]);
    expect(reads.at(-1)).toEqual({ sql: 'select "id" from "items" where "items"."title" = ?', params: ["x"] });
    const one = await db.queries.select({ id: items.id }).from(items).get();
    expect(one).toEqual({ id: undefined });
  });

  test("a statement the builder runs goes out as a one-statement transaction", async () => {
    const { driver, transactions } = recordingDriver();
    const db = new LibraryDatabase(driver);
    const { deletions } = await import("./schema");
    await db.queries.delete(deletions).run();
    expect(transactions).toEqual([[{ sql: 'delete from "deletions"', params: [] }]]);
  });
});
