// A library folder served by the real test host, opened the way a page opens it: the native SQL
// driver, the native embedding commands and the file access of the root "library". Tests can
// count, fail or hold back transactions, and start each case from an empty folder. The `use…`
// helpers give a test file one host or fixture for all its tests.
import { mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { afterAll, beforeAll, beforeEach, vi } from "vitest";
import { setShellTransport } from "../pages/shell";
import type { LibraryDatabaseDriver, SqlRow, SqlStatement } from "../library/database/sql";
import type { EmbeddingStorage } from "../library/embeddings/embedding-index";
import type { LibraryOpening } from "../library/library-service";
import { LibraryFileAccess, NativeEmbeddingStorage, NativeLibraryDatabaseDriver } from "../library/native-command-bridge";
import { startTestHost, type TestHost, type TestHostOptions } from "./test-host";

export const welcomePhotoBytes = (): Uint8Array =>
  new Uint8Array(readFileSync(resolve(import.meta.dirname, "../library/welcome/welcome-photo.jpg")));

// What a transaction does when it is sent: go through, fail, or never answer (a page closed
// or killed half-way).
export type TransactionFate = "send" | "fail" | "hang";

export class CountingDriver implements LibraryDatabaseDriver {
  readonly transactions: SqlStatement[][] = [];
  private readonly inner = new NativeLibraryDatabaseDriver();
  fate: (statements: SqlStatement[], number: number) => TransactionFate = () => "send";

  queryRows(statement: SqlStatement): Promise<SqlRow[]> {
    return this.inner.queryRows(statement);
  }

  executeTransaction(statements: SqlStatement[]): Promise<void> {
    this.transactions.push(statements);
    const fate = this.fate(statements, this.transactions.length);
    if (fate === "hang") return new Promise(() => {});
    if (fate === "fail") return Promise.reject("Library index: disk I/O error");
    return this.inner.executeTransaction(statements);
  }
}

export interface LibraryFixture {
  host: TestHost;
  folder: string;
  // A page's collaborators over the test host; `driver` is the counting wrapper.
  opening(options?: { welcomePhoto?: boolean; embeddingStorage?: EmbeddingStorage }): LibraryOpening & { driver: CountingDriver };
  // Rows of a statement through a fresh native driver.
  rows(sql: string, params?: SqlStatement["params"]): Promise<SqlRow[]>;
  writeFile(path: string, text: string): void;
  readFile(path: string): string;
  empty(): void;
  stop(): Promise<void>;
}

export async function startLibraryFixture(): Promise<LibraryFixture> {
  const host = await startTestHost();
  setShellTransport({ kind: "test-host", url: host.url });
  const folder = host.libraryFolder;
  const driver = new NativeLibraryDatabaseDriver();
  return {
    host,
    folder,
    opening(options = {}) {
      const counting = new CountingDriver();
      return {
        driver: counting,
        database: counting,
        embeddingStorage: options.embeddingStorage ?? new NativeEmbeddingStorage(),
        files: new LibraryFileAccess("library"),
        readWelcomePhoto: options.welcomePhoto === false ? undefined : async () => welcomePhotoBytes(),
      };
    },
    rows: (sql, params = []) => driver.queryRows({ sql, params }),
    writeFile(path, text) {
      mkdirSync(dirname(join(folder, path)), { recursive: true });
      writeFileSync(join(folder, path), text);
    },
    readFile: (path) => readFileSync(join(folder, path), "utf8"),
    empty() {
      // A write still settling inside the folder makes one pass find it not empty.
      rmSync(folder, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
      mkdirSync(folder, { recursive: true });
    },
    stop: () => host.stop(),
  };
}

// Stands for a value made in a beforeAll hook, so a test file can name it in a `const`; reading
// it before the hook ran throws.
function whenStarted<T extends object>(current: () => T | undefined, what: string): T {
  return new Proxy({} as T, {
    get(_target, key) {
      const value = current();
      if (!value) throw new Error(`${what} is not started yet.`);
      const field: unknown = Reflect.get(value, key);
      return typeof field === "function" ? field.bind(value) : field;
    },
  });
}

// One test host for the tests of a file (or of a describe block): started before the first,
// stopped after the last.
export function useTestHost(options: TestHostOptions = {}): TestHost {
  let host: TestHost | undefined;
  beforeAll(async () => {
    host = await startTestHost(options);
  });
  afterAll(async () => {
    await host?.stop();
  });
  return whenStarted(() => host, "The test host");
}

// One test host whose tests each start with no library folder: before each test the mocks are
// restored, info logs silenced and the page transport pointed at the host.
export function useEmptyLibraryHost(): TestHost {
  const host = useTestHost();
  beforeEach(() => {
    vi.restoreAllMocks();
    vi.spyOn(console, "info").mockImplementation(() => {});
    setShellTransport({ kind: "test-host", url: host.url });
    rmSync(host.libraryFolder, { recursive: true, force: true });
  });
  return host;
}

// One library fixture for the tests of a file. Before each test the folder is emptied, the mocks
// are restored and the given console levels silenced; then `each` runs.
export function useLibraryFixture(
  quiet: ("info" | "warn" | "error")[],
  each?: (fixture: LibraryFixture) => Promise<void>,
): LibraryFixture {
  let started: LibraryFixture | undefined;
  beforeAll(async () => {
    started = await startLibraryFixture();
  });
  afterAll(async () => {
    await started?.stop();
  });
  const fixture = whenStarted(() => started, "The library fixture");
  beforeEach(async () => {
    fixture.empty();
    vi.restoreAllMocks();
    for (const level of quiet) vi.spyOn(console, level).mockImplementation(() => {});
    await each?.(fixture);
  });
  return fixture;
}
