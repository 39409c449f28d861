// One SQL statement as it travels to the native side, and a result row.
export type SqlParam = string | number | boolean | null;
export type SqlValue = string | number | null;

export interface SqlStatement {
  sql: string;
  params: SqlParam[];
}

// The column values of one row, in the order of the statement's result columns.
export type SqlRow = SqlValue[];

// The two native operations the library index is reached through.
export interface LibraryDatabaseDriver {
  queryRows(statement: SqlStatement): Promise<SqlRow[]>;
  executeTransaction(statements: SqlStatement[]): Promise<void>;
}
