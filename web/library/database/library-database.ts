// The web side of the library index: the statement builder, the migration run and the
// write queue of one page.
import { drizzle, type SqliteRemoteDatabase } from "drizzle-orm/sqlite-proxy";
import { createMigrationJournal, libraryMigrations, migrationJournalTable, type LibraryMigration } from "./migrations";
import { librarySchema, type LibrarySchema } from "./schema";
import type { LibraryDatabaseDriver, SqlParam, SqlRow, SqlStatement } from "./sql";

export type WriteOrigin = "this-device" | "sync";

type ReadMethod = "run" | "all" | "values" | "get";

// Anything the builder can turn into SQL text and parameters.
export interface BuildsStatement {
  toSQL(): { sql: string; params: unknown[] };
}

export function toStatement(query: BuildsStatement | SqlStatement): SqlStatement {
  if ("toSQL" in query) {
    const { sql, params } = query.toSQL();
    return { sql, params: params as SqlParam[] };
  }
  return query;
}

export class LibraryDatabase {
  readonly driver: LibraryDatabaseDriver;
  readonly queries: SqliteRemoteDatabase<LibrarySchema>;
  private initialized: Promise<void> | null = null;
  private pendingWrite: Promise<void> = Promise.resolve();
  private readonly localChangeListeners = new Set<() => void>();
  private readonly migrations: readonly LibraryMigration[];

  constructor(driver: LibraryDatabaseDriver, migrations: readonly LibraryMigration[] = libraryMigrations) {
    this.driver = driver;
    this.migrations = migrations;
    this.queries = drizzle(
      async (sql, params, method: ReadMethod) => {
        const statement: SqlStatement = { sql, params: params as SqlParam[] };
        if (method === "run") {
          await this.executeTransaction([statement]);
          return { rows: [] };
        }
        let rows: SqlRow[];
        try {
          rows = await this.driver.queryRows(statement);
        } catch (error) {
          console.error("❌ Library database read failed.", { read: method, error });
          throw error;
        }
        if (method === "get") return { rows: (rows[0] ?? []) as unknown[] };
        return { rows };
      },
      { schema: librarySchema },
    );
  }

  initialize(): Promise<void> {
    if (!this.initialized) {
      const run = this.runPendingMigrations().then(
        () => console.info("🗃️ Library database is ready."),
        (error: unknown) => {
          console.error("❌ Library database migration failed.", error);
          if (this.initialized === run) this.initialized = null;
          throw error;
        },
      );
      this.initialized = run;
    }
    return this.initialized;
  }

  async runPendingMigrations(): Promise<void> {
    await this.executeTransaction([{ sql: createMigrationJournal, params: [] }]);
    const [newest] = await this.driver.queryRows({
      sql: `SELECT id, hash, created_at FROM \`${migrationJournalTable}\` ORDER BY created_at DESC LIMIT 1`,
      params: [],
    });
    const collected: SqlStatement[] = [];
    const newestCreatedAt = newest ? Number(newest[2]) : null;
    for (const migration of this.migrations) {
      if (newestCreatedAt !== null && !(migration.createdAt > newestCreatedAt)) continue;
      for (const sql of migration.statements) collected.push({ sql, params: [] });
      collected.push({
        sql: `INSERT INTO \`${migrationJournalTable}\` ("hash", "created_at") VALUES (?, ?)`,
        params: [migration.hash, migration.createdAt],
      });
    }
    await this.executeTransaction(collected);
  }

  enqueueWrite<T>(task: () => Promise<T>, origin: WriteOrigin = "this-device"): Promise<T> {
    const result = this.pendingWrite.then(task);
    this.pendingWrite = result.then(
      () => {
        if (origin === "this-device") this.tellLocalChange();
      },
      () => undefined,
    );
    return result;
  }

  onLocalChange(listener: () => void): () => void {
    // A function added twice is still its own listener each time.
    const entry = () => listener();
    this.localChangeListeners.add(entry);
    return () => {
      this.localChangeListeners.delete(entry);
    };
  }

  tellLocalChange(): void {
    for (const listener of [...this.localChangeListeners]) {
      try {
        listener();
      } catch (error) {
        console.error("❌ A library change listener failed.", error);
      }
    }
  }

  waitForPendingWrites(): Promise<void> {
    return this.pendingWrite;
  }

  async executeTransaction(statements: (SqlStatement | BuildsStatement)[]): Promise<void> {
    const list = statements.map(toStatement);
    try {
      await this.driver.executeTransaction(list);
    } catch (error) {
      console.error("❌ Library database write failed.", { statements: list.length, error });
      throw error;
    }
  }

  // A read of a statement made without the builder, logged on failure as the builder's reads are.
  async readRows(statement: SqlStatement): Promise<SqlRow[]> {
    try {
      return await this.driver.queryRows(statement);
    } catch (error) {
      console.error("❌ Library database read failed.", { read: "all", error });
      throw error;
    }
  }

  // Runs a builder query after every write queued before it (the public read path).
  async read<T>(query: PromiseLike<T> | (() => PromiseLike<T>)): Promise<T> {
    await this.waitForPendingWrites();
    return typeof query === "function" ? query() : query;
  }
}
