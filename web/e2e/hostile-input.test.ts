// Hostile input through the real application's schemes: bodies nested far deeper than a page
// sends, transaction control inside a transaction, a FIFO in the library, and browser saves far
// larger than a person makes, each answered with its sentence while the app goes on serving.
import { execFileSync } from "node:child_process";
import { mkdirSync, readdirSync, renameSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { inPage, ipcFromPage, pageLoaded, type RunningApp, startApp, waitFor } from "./app";
import { throughHost } from "./browser-host";
import { libraryReady, savedItems } from "./library-pages";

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

describe("saves in the browser inbox", () => {
  // Written whole under the final name, as the host writes them.
  function leaveInInbox(name: string, entry: unknown) {
    const inbox = join(library, ".local/inbox");
    mkdirSync(inbox, { recursive: true });
    writeFileSync(join(inbox, `${name}.partial`), JSON.stringify(entry));
    renameSync(join(inbox, `${name}.partial`), join(inbox, name));
  }

  test("the browser host refuses a 30 MB note with its sentence and leaves nothing in the inbox", async () => {
    const reply = await throughHost(app, { type: "save", entry: { kind: "note", text: "a".repeat(30_000_000) } });
    expect(JSON.parse(reply)).toEqual({ error: "That text is too long for Quarn to save from the browser (over 1 MB).", ok: false });
    expect(readdirSync(join(library, ".local")).includes("inbox") ? readdirSync(join(library, ".local/inbox")) : []).toEqual([]);
  });

  test("a 30 MB note left by an older host is refused and removed and a note at the text limit is kept, while the page answers", async () => {
    await libraryReady(app);
    leaveInInbox("1700000000001-0000000000000001.json", { kind: "note", text: "a".repeat(30_000_000) });
    leaveInInbox("1700000000002-0000000000000001.json", { kind: "note", text: `Long note\n${"b".repeat(1_048_576 - 10)}` });
    // Every check has the page evaluate a script: a page held by the save could not answer.
    await app.driver.manage().setTimeouts({ script: 10000 });
    await waitFor(
      async () =>
        (await app.driver.executeScript("return 1 + 1")) === 2 &&
        readdirSync(join(library, ".local/inbox")).length === 0 &&
        savedItems(app).some((item) => item.record.title === "Long note"),
      "the inbox emptied while the page answers",
      120000,
    );
    expect(readdirSync(join(library, ".local"))).not.toContain("inbox-failed");
    const notes = savedItems(app).filter((item) => item.record.content.kind === "note");
    expect(notes.map((item) => item.record.content.note.text.length)).not.toContain(30_000_000);
    const { id } = notes.find((item) => item.record.title === "Long note")!;
    const bodyLength = async () =>
      (
        await ipcFromPage<[number][]>(app, "query_library_database", {
          statement: { sql: "SELECT length(body) FROM items WHERE id = ?", params: [id] },
        })
      ).value;
    // The index row may come a moment after the item's file.
    await waitFor(async () => (await bodyLength()).length === 1, "the note's index row");
    expect(await bodyLength()).toEqual([[100_000]]);
  }, 180000);
});
