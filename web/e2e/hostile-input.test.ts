// Hostile input through the real application's schemes: bodies nested far deeper than a page
// sends, transaction control inside a transaction, and a FIFO in the library, each answered at
// once with its sentence while the app goes on serving.
import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { inPage, pageLoaded, type RunningApp, startApp } from "./app";

let app: RunningApp;
let library: string;

beforeAll(async () => {
  app = await startApp((home) => {
    mkdirSync(join(home, "Quarn/items/a/files"), { recursive: true });
    execFileSync("mkfifo", [join(home, "Quarn/items/a/files/original.wav")]);
  });
  library = join(app.home, "Quarn");
  await pageLoaded(app);
});

afterAll(async () => {
  await app?.stop();
});

// Sends the text as the body as it is, so that it can be deeper than JSON.stringify allows.
async function callWithText(command: string, text: string): Promise<{ status: number; answer: unknown }> {
  return inPage(
    app.driver,
    `const r = await fetch("ipc://localhost/" + args[0], { method: "POST", mode: "cors",
       headers: { "Content-Type": "application/json" }, body: args[1] });
     return { status: r.status, answer: JSON.parse(await r.text()) };`,
    command,
    text,
  );
}

const deep = "[".repeat(100_000) + "]".repeat(100_000);
const refusal = (key: string, command: string) =>
  `Invalid argument \`${key}\` for command \`${command}\`: expected a value nested at most 1000 levels deep.`;

describe("the IPC scheme under hostile bodies", () => {
  test.each([
    [
      "statement.params",
      "query_library_database",
      `{"statement":{"sql":"SELECT ?","params":${deep}}}`,
      refusal("statement", "query_library_database"),
    ],
    [
      "statements[0].params",
      "execute_library_transaction",
      `{"statements":[{"sql":"SELECT 1 WHERE 0","params":${deep}}]}`,
      refusal("statements", "execute_library_transaction"),
    ],
    ["an unused key", "library_folder_size", `{"unused":${deep}}`, refusal("unused", "library_folder_size")],
  ])("a body nested 100,000 levels deep in %s is refused", async (_where, command, body, sentence) => {
    expect(await callWithText(command, body)).toEqual({ status: 400, answer: sentence });
  });

  test("a transaction holding COMMIT is refused whole and the app goes on answering", async () => {
    const statements = (sqls: string[]) => JSON.stringify({ statements: sqls.map((sql) => ({ sql, params: [] })) });
    expect(await callWithText("execute_library_transaction", statements(["CREATE TABLE hostile(a)"]))).toEqual({
      status: 200,
      answer: null,
    });
    expect(
      await callWithText(
        "execute_library_transaction",
        statements(["INSERT INTO hostile VALUES (1)", "COMMIT", "INSERT INTO missing VALUES (2)"]),
      ),
    ).toEqual({
      status: 400,
      answer:
        "A transaction's statements can't begin, end or divide it (BEGIN, COMMIT, END, ROLLBACK, SAVEPOINT, RELEASE).",
    });
    const count = JSON.stringify({ statement: { sql: "SELECT count(*) FROM hostile", params: [] } });
    expect(await callWithText("query_library_database", count)).toEqual({ status: 200, answer: [[0]] });
  });
});

describe("a FIFO in the library", () => {
  test("the read commands answer at once with the read sentence", async () => {
    const path = "items/a/files/original.wav";
    for (const command of ["read_library_bytes", "read_library_text"]) {
      const started = Date.now();
      expect(await callWithText(command, JSON.stringify({ root: "library", path }))).toEqual({
        status: 400,
        answer: `Couldn't read ${path}.`,
      });
      expect(Date.now() - started).toBeLessThan(5000);
    }
  });

  test("the asset scheme answers that the file isn't there", async () => {
    const url = `asset://localhost/${encodeURIComponent(`${library}/items/a/files/original.wav`)}`;
    const answer = await inPage<{ status: number }>(
      app.driver,
      `const r = await fetch(args[0]); return { status: r.status };`,
      url,
    );
    expect(answer.status).toBe(404);
  });
});
