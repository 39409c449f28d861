// The migrations run against the real native SQL commands: the schema a fresh index ends up
// with, column by column and index by index, and what each earlier journal state receives.
import { getTableConfig, type SQLiteTable } from "drizzle-orm/sqlite-core";
import { describe, expect, test } from "vitest";
import { useEmptyLibraryHost } from "../../test/library-fixture";
import { NativeLibraryDatabaseDriver } from "../native-command-bridge";
import { LibraryDatabase } from "./library-database";
import { libraryMigrations, migrationJournalTable } from "./migrations";
import { librarySchema } from "./schema";
import type { LibraryDatabaseDriver, SqlParam, SqlRow, SqlStatement } from "./sql";

class RecordingDriver implements LibraryDatabaseDriver {
  private readonly native = new NativeLibraryDatabaseDriver();
  readonly transactions: SqlStatement[][] = [];

  queryRows(statement: SqlStatement): Promise<SqlRow[]> {
    return this.native.queryRows(statement);
  }

  async executeTransaction(statements: SqlStatement[]): Promise<void> {
    this.transactions.push(statements);
    await this.native.executeTransaction(statements);
  }
}

useEmptyLibraryHost();

const native = new NativeLibraryDatabaseDriver();
const read = (sql: string, params: SqlParam[] = []) => native.queryRows({ sql, params });

// [name, declared type, not null, default, primary-key position]
type Column = [string, string, number, string | null, number];
const col = (name: string, type: string, notNull: boolean, dflt: string | null = null, pk = 0): Column => [
  name,
  type.toUpperCase(),
  notNull ? 1 : 0,
  dflt,
  pk,
];

const expectedColumns: Record<string, Column[]> = {
  items: [
    col("id", "text", true, null, 1),
    col("kind", "text", true),
    col("title", "text", true),
    col("note", "text", true, "''"),
    col("summary", "text", false),
    col("body", "text", true, "''"),
    col("source_url", "text", false),
    col("content_json", "text", true),
    col("appearance_json", "text", true),
    col("source_action_json", "text", false),
    col("source_classification_json", "text", false),
    col("source_identity", "text", false),
    col("size_bytes", "integer", true),
    col("thumbnail", "text", false),
    col("preparation_state", "text", false),
    col("index_state", "text", false),
    col("index_text", "text", false),
    col("suggested_collections_json", "text", false),
    col("collection_ids_json", "text", true),
    col("favorite", "integer", true, "false"),
    col("status", "text", true, "'active'"),
    col("created_at_ms", "integer", true),
    col("changed_at", "text", true),
    col("reminder_at", "text", false),
    col("reminder_notified_at", "text", false),
  ],
  collections: [
    col("id", "text", true, null, 1),
    col("name", "text", true),
    col("description", "text", true, "''"),
    col("icon", "text", true, "'folder'"),
    col("created_at_ms", "integer", true),
    col("changed_at", "text", true),
  ],
  collection_items: [col("collection_id", "text", true, null, 1), col("item_id", "text", true, null, 2)],
  tags: [
    col("id", "text", true, null, 1),
    col("name", "text", true),
    col("normalized_name", "text", true),
    col("changed_at", "text", false),
  ],
  item_tags: [col("item_id", "text", true, null, 1), col("tag_id", "text", true, null, 2)],
  deletions: [
    col("entity", "text", true, null, 1),
    col("entity_id", "text", true, null, 2),
    col("changed_at", "text", true),
  ],
};

// An indexed expression: the index lists no column name for it.
const expression = "(expression)";

// Created indexes per table: [name, unique, columns].
const expectedIndexes: Record<string, [string, number, string[]][]> = {
  items: [
    ["items_changed_at_idx", 0, ["changed_at"]],
    ["items_index_state_idx", 0, ["index_state"]],
    [
      "items_live_counts_idx",
      0,
      ["status", "preparation_state", expression, "favorite", "kind", "size_bytes", "created_at_ms", "source_identity", "id"],
    ],
    ["items_reminder_at_idx", 0, ["reminder_at"]],
    ["items_source_identity_idx", 0, ["source_identity"]],
    ["items_status_created_idx", 0, ["status", "created_at_ms"]],
  ],
  collections: [],
  collection_items: [["collection_items_item_idx", 0, ["item_id"]]],
  tags: [["tags_normalized_name_idx", 1, ["normalized_name"]]],
  item_tags: [["item_tags_tag_idx", 0, ["tag_id"]]],
  deletions: [],
};

// [referenced table, column, referenced column, on update, on delete]
const expectedForeignKeys: Record<string, string[][]> = {
  collection_items: [
    ["collections", "collection_id", "id", "NO ACTION", "NO ACTION"],
    ["items", "item_id", "id", "NO ACTION", "NO ACTION"],
  ],
  item_tags: [
    ["items", "item_id", "id", "NO ACTION", "NO ACTION"],
    ["tags", "tag_id", "id", "NO ACTION", "NO ACTION"],
  ],
};

async function columnsOf(table: string): Promise<SqlRow[]> {
  return read('SELECT name, type, "notnull", dflt_value, pk FROM pragma_table_info(?) ORDER BY cid', [table]);
}

async function indexesOf(table: string): Promise<[string, number, string[]][]> {
  const list = await read("SELECT name, \"unique\" FROM pragma_index_list(?) WHERE origin = 'c' ORDER BY name", [table]);
  const indexes: [string, number, string[]][] = [];
  for (const [name, unique] of list) {
    const columns = await read("SELECT name FROM pragma_index_info(?) ORDER BY seqno", [name]);
    indexes.push([String(name), Number(unique), columns.map((row) => (row[0] === null ? expression : String(row[0])))]);
  }
  return indexes;
}

async function foreignKeysOf(table: string): Promise<SqlRow[]> {
  return read('SELECT "table", "from", "to", on_update, on_delete FROM pragma_foreign_key_list(?) ORDER BY "table"', [table]);
}

async function expectTheSchema() {
  const tables = await read("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
  expect(tables.flat()).toEqual([...Object.keys(expectedColumns), migrationJournalTable].sort());
  for (const table of Object.keys(expectedColumns)) {
    expect(await columnsOf(table), table).toEqual(expectedColumns[table]);
    expect(await indexesOf(table), table).toEqual(expectedIndexes[table]);
    expect(await foreignKeysOf(table), table).toEqual(expectedForeignKeys[table] ?? []);
  }
  const journal = await read(`SELECT id, hash, created_at FROM \`${migrationJournalTable}\` ORDER BY created_at`);
  expect(journal).toEqual(libraryMigrations.map((migration) => [null, migration.hash, migration.createdAt]));
}

describe("the library index schema", () => {
  test("a fresh index gets exactly the tables, columns, keys and indexes, and one journal row per migration", async () => {
    const driver = new RecordingDriver();
    await new LibraryDatabase(driver).initialize();
    expect(driver.transactions.map((list) => list.length)).toEqual([
      1,
      libraryMigrations.reduce((sum, migration) => sum + migration.statements.length + 1, 0),
    ]);
    await expectTheSchema();
  });

  test("the statement builder's tables name the same columns and indexes as the index", async () => {
    await new LibraryDatabase(native).initialize();
    for (const table of Object.values(librarySchema) as SQLiteTable[]) {
      const config = getTableConfig(table);
      const columns = await columnsOf(config.name);
      expect(config.columns.map((column) => [column.name, column.notNull ? 1 : 0]), config.name).toEqual(
        columns.map((row) => [row[0], row[2]]),
      );
      const built = config.indexes
        .map((index) => [
          index.config.name,
          index.config.unique ? 1 : 0,
          index.config.columns.map((c) => ("name" in c ? c.name : expression)),
        ])
        .sort((a, b) => String(a[0]).localeCompare(String(b[0])));
      expect(built, config.name).toEqual(await indexesOf(config.name));
    }
  });

  test.each([1, 2, 3, 4])("an index at migration %i receives only the newer migrations", async (applied) => {
    await new LibraryDatabase(native, libraryMigrations.slice(0, applied)).initialize();
    await native.executeTransaction([
      {
        sql: "INSERT INTO items (id, kind, title, content_json, appearance_json, size_bytes, collection_ids_json, created_at_ms, changed_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        params: ["kept", "note", "Kept", '{"kind":"note","note":{"text":""}}', '{"dominantColor":"#cfc8b9"}', 2, "[]", 1, "s"],
      },
    ]);

    const driver = new RecordingDriver();
    await new LibraryDatabase(driver).initialize();
    const newer = libraryMigrations.slice(applied);
    expect(driver.transactions[1]).toEqual(
      newer.flatMap((migration) => [
        ...migration.statements.map((sql) => ({ sql, params: [] })),
        { sql: expect.stringMatching(/^INSERT INTO `library_migrations`/), params: [migration.hash, migration.createdAt] },
      ]),
    );
    await expectTheSchema();
    expect(await read("SELECT id, title FROM items")).toEqual([["kept", "Kept"]]);
  });
});
