// A PDF dropped on the main window is saved, then prepared in the background by the real
// document helper: its card shows the drawn first page, and its words and page count are stored.
// A hostile Word file is prepared without holding the window, and never again after a restart.
import { copyFileSync, existsSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, expect, test } from "vitest";
import { generatedPdf } from "../test/generated-pdf";
import { utils, write } from "@e965/xlsx";
import { wordBody, wordFile } from "../documents/zip-fixtures";
import { ipcFromPage, pageLoaded, type RunningApp, startApp, waitFor } from "./app";
import { libraryReady, savedItems } from "./library-pages";
import { artifacts, screenshot } from "./screens";

let app: RunningApp;

const script = <T>(body: string, ...args: unknown[]): Promise<T> => app.driver.executeScript(body, ...args) as Promise<T>;
const itemTitled = (title: string) => savedItems(app).find((item) => item.record.title === title);

beforeAll(async () => {
  app = await startApp();
  await pageLoaded(app);
  await libraryReady(app);
}, 120000);

afterAll(async () => {
  await app?.stop();
});

function drop(name: string, type: string, bytes: Uint8Array): Promise<unknown> {
  return script(
    `const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
     const transfer = new DataTransfer();
     transfer.items.add(new File([bytes], arguments[1], { type: arguments[2] }));
     const target = document.querySelector("[data-region='content']");
     for (const type of ["dragenter", "dragover", "drop"]) target.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: transfer }));`,
    Buffer.from(bytes).toString("base64"),
    name,
    type,
  );
}

// The documents without words, which the preparation job's scan picks among.
async function documentsToPrepare(): Promise<string[]> {
  const answer = await ipcFromPage<[string][]>(app, "query_library_database", {
    statement: { sql: "SELECT id FROM items WHERE kind = 'document' AND json_extract(content_json, '$.text') IS NULL", params: [] },
  });
  return answer.value.map(([id]) => id);
}

test("a dropped PDF gets its thumbnail card, page count and words from the preparation job", async () => {
  await drop("harbour-survey.pdf", "application/pdf", generatedPdf(["Harbour survey: tide tables", "Second page of the survey"]));
  await waitFor(async () => itemTitled("harbour-survey.pdf") !== undefined, "the dropped PDF's item", 20000);
  const { id } = itemTitled("harbour-survey.pdf")!;
  await waitFor(async () => itemTitled("harbour-survey.pdf")?.record.thumbnail === "files/thumbnail.jpg", "the prepared thumbnail", 60000);
  const { record } = itemTitled("harbour-survey.pdf")!;
  expect(record.content).toMatchObject({ kind: "document", extension: "pdf", pages: 2, text: "Harbour survey: tide tables Second page of the survey" });
  expect(existsSync(join(app.home, "Quarn/items", id, "files/thumbnail.jpg"))).toBe(true);

  const cardPicture = `return (() => { const img = document.querySelector('[data-item-card="${id}"] [data-card-kind="document"] img'); return !!img && img.complete && img.naturalWidth > 0; })()`;
  await waitFor(() => script<boolean>(cardPicture), "the card's drawn first page", 30000);
  await new Promise((resolve) => setTimeout(resolve, 1000));
  await screenshot(app, "document-prepared-card.png");
  copyFileSync(join(app.home, "Quarn/items", id, "files/thumbnail.jpg"), join(artifacts, "document-prepared-thumbnail.jpg"));
}, 150000);

test("a dropped CSV and workbook get their words from the readers in the worker", async () => {
  const workbook = utils.book_new();
  utils.book_append_sheet(workbook, utils.aoa_to_sheet([["Town", "River"], ["Oslo", "Akerselva"]]), "Towns");
  const sheets = new Uint8Array(write(workbook, { type: "array", bookType: "xlsx" }) as ArrayBuffer);
  await drop("rivers.csv", "text/csv", new TextEncoder().encode("Town,River\nBergen,Bergselva\n"));
  await drop("rivers.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", sheets);
  await waitFor(
    async () => typeof itemTitled("rivers.csv")?.record.content.text === "string" && typeof itemTitled("rivers.xlsx")?.record.content.text === "string",
    "the CSV and the workbook prepared",
    90000,
  );
  expect(itemTitled("rivers.csv")!.record.content.text).toBe("Town River\nBergen Bergselva");
  expect(itemTitled("rivers.xlsx")!.record.content.text).toBe("Towns: Town River\nOslo Akerselva");
}, 120000);

test("a Word file of a million paragraph openings leaves the window answering, is prepared, and is not prepared again after a restart", async () => {
  const hostile = wordFile(wordBody(`<w:p><w:r><w:t>Harbour words</w:t></w:r></w:p>${"<w:p>".repeat(1_000_000)}`));
  expect(hostile.byteLength).toBeLessThan(20_000);
  await drop("openings.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document", hostile);
  await waitFor(async () => itemTitled("openings.docx") !== undefined, "the dropped Word file's item", 20000);
  const { id } = itemTitled("openings.docx")!;
  // Every check has the page evaluate a script: a page held by the reader could not answer.
  await app.driver.manage().setTimeouts({ script: 10000 });
  await waitFor(
    async () =>
      (await script<number>("return 1 + 1")) === 2 &&
      itemTitled("openings.docx")?.record.content.text === "Harbour words" &&
      !(await documentsToPrepare()).includes(id),
    "the Word file prepared with its one finished paragraph while the page answers",
    90000,
  );
  const prepared = itemTitled("openings.docx")!.record;

  await app.stop({ keepHome: true });
  app = await startApp(undefined, { home: app.home });
  await pageLoaded(app);
  await libraryReady(app);
  expect(await script<number>("return 1 + 1")).toBe(2);
  expect(await documentsToPrepare()).not.toContain(id);
  expect(itemTitled("openings.docx")?.record).toEqual(prepared);
}, 240000);
