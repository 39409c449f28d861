// Documents in the real application: a PDF of 300 pages drawn lazily with its page counter, a
// Word file whose links to local paths stay inert, a CSV of 10,000 rows scrolled with only its
// visible rows in the page, and a workbook of two sheets in the sandboxed sheet viewer.
// Screenshots go under artifacts/.
import { rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { pageLoaded, retryUntil, type RunningApp, startApp, waitFor } from "./app";
import { longCsv, numberedPdf, wordWithLocalLinks } from "./fixtures/document-files";
import { writeLibrary, type FixtureItem } from "./fixtures/library-items";
import { screenshot } from "./screens";
import { zipBomb } from "../documents/zip-fixtures";
import { utils, write } from "@e965/xlsx";

const script = <T>(app: RunningApp, body: string, ...args: unknown[]): Promise<T> => app.driver.executeScript(body, ...args) as Promise<T>;

const pdf = numberedPdf(300);
const word = wordWithLocalLinks();
const csv = longCsv(10_000);
const workbook = utils.book_new();
utils.book_append_sheet(workbook, utils.aoa_to_sheet([["Town", "River"], ["Oslo", "Akerselva"], ["<script>alert(1)</script>", "Nidelva"]]), "Towns & rivers");
utils.book_append_sheet(workbook, utils.aoa_to_sheet([["Month", "Rain"], ["May", 61]]), "Weather");
const sheets = Buffer.from(write(workbook, { type: "array", bookType: "xlsx" }) as ArrayBuffer);
const bomb = Buffer.from(zipBomb("word/document.xml", 210));
const damaged = Buffer.from("%PDF-1.4\nthis is not a PDF body at all\n%%EOF\n");
const markdown = [
  "# Garden plan",
  "",
  "```mermaid",
  "graph TD",
  "  A[Seed] --> B[Sprout]",
  "  B --> C[Harvest]",
  "```",
  "",
  "<script>window.hostileRan = true</script>",
  "",
  "See [the shell](/bin/sh) and [the planting notes](#planting).",
  "",
  "## Planting",
  "",
  "Beans in May.",
  "",
].join("\n");

function documentItem(id: string, title: string, extension: string, byteSize: number): FixtureItem {
  return {
    record: {
      id,
      title,
      content: { kind: "document", name: title, extension, size: `${Math.ceil(byteSize / 1000)} KB`, byteSize, url: `files/original.${extension}` },
      note: "",
      tags: [],
      collectionIds: [],
      createdAt: "2026-12-15T12:00:00.000Z",
      favorite: false,
      status: "active",
      appearance: { dominantColor: "#cfc8b9" },
    } as FixtureItem["record"],
  };
}

async function openItem(app: RunningApp, id: string, ready: string): Promise<void> {
  await retryUntil(
    () => script(app, "location.hash = arguments[0]", `#/library/all/items/${id}`),
    async () => script<boolean>(app, "return !!document.querySelector(arguments[0])", ready),
    `the page of ${id}`,
    4,
    15000,
  );
}

async function closeItem(app: RunningApp): Promise<void> {
  await script(app, "location.hash = '#/library/all'");
  await waitFor(async () => (await script<number>(app, "return document.querySelectorAll('[data-item-page]').length")) === 0, "the page to close", 20000);
}

describe("documents", () => {
  let app: RunningApp;

  beforeAll(async () => {
    app = await startApp((home) => {
      writeLibrary(home, [
        documentItem("d-pdf", "Three hundred pages", "pdf", pdf.byteLength),
        documentItem("d-word", "Quarterly notes.docx", "docx", word.byteLength),
        documentItem("d-csv", "Towns.csv", "csv", Buffer.byteLength(csv)),
        documentItem("d-md", "Garden plan.md", "md", Buffer.byteLength(markdown)),
        documentItem("d-bomb", "Tiny report.docx", "docx", bomb.byteLength),
        documentItem("d-damaged", "Damaged scan", "pdf", damaged.byteLength),
        documentItem("d-sheets", "Towns.xlsx", "xlsx", sheets.byteLength),
      ]);
      const files = (id: string) => join(home, "Quarn", "items", id, "files");
      writeFileSync(join(files("d-pdf"), "original.pdf"), pdf);
      writeFileSync(join(files("d-word"), "original.docx"), word);
      writeFileSync(join(files("d-csv"), "original.csv"), csv);
      writeFileSync(join(files("d-md"), "original.md"), markdown);
      writeFileSync(join(files("d-bomb"), "original.docx"), bomb);
      writeFileSync(join(files("d-damaged"), "original.pdf"), damaged);
      writeFileSync(join(files("d-sheets"), "original.xlsx"), sheets);
    });
    await pageLoaded(app);
    await waitFor(async () => (await script<string | null>(app, "return document.querySelector('[data-library-page]')?.getAttribute('data-library-condition') ?? null")) === "ready", "the library to open", 200000);
    await waitFor(async () => (await script<number>(app, "return document.querySelectorAll('[data-library-item-id]').length")) === 7, "the seven documents", 60000);
  }, 240000);

  afterAll(async () => {
    if (!app) return;
    await app.stop({ keepHome: true });
    rmSync(app.home, { recursive: true, force: true, maxRetries: 10, retryDelay: 300 });
  });

  test("a PDF of 300 pages draws only the pages near the view and counts the page at its middle", async () => {
    await openItem(app, "d-pdf", "[data-pdf-page-counter]");
    const counter = () => script<string>(app, "return document.querySelector('[data-pdf-page-counter]')?.textContent ?? ''");
    const drawnPages = () =>
      script<number[]>(app, "return [...document.querySelectorAll('[data-page-number]')].filter((f) => f.querySelector('canvas')).map((f) => Number(f.dataset.pageNumber))");
    await waitFor(async () => (await counter()) === "1 / 300", "the counter at 1 / 300", 30000);
    expect(await script<number>(app, "return document.querySelectorAll('[data-page-number]').length")).toBe(300);
    await waitFor(async () => (await drawnPages()).includes(1), "the first page drawn", 30000);
    await waitFor(async () => script<boolean>(app, "const c = document.querySelector('[data-page-number=\"1\"] canvas'); return !!c && c.width > 0"), "page 1 on its canvas", 30000);
    const near = await drawnPages();
    expect(near.length).toBeLessThan(10);
    expect(Math.max(...near)).toBeLessThan(10);
    await screenshot(app, "documents-pdf-top.png");

    // Page 150's frame put across the middle line of the view.
    await script(
      app,
      `const area = document.querySelector('[aria-label="PDF pages"]');
       const frame = document.querySelector('[data-page-number="150"]');
       area.scrollTop = frame.offsetTop + frame.offsetHeight / 2 - area.clientHeight / 2 + frame.offsetParent.offsetTop;`,
    );
    await waitFor(async () => (await counter()) === "150 / 300", "the counter at 150 / 300", 20000);
    await waitFor(async () => (await drawnPages()).includes(150) && !(await drawnPages()).includes(1), "page 150 drawn and page 1 let go", 20000);
    const middle = await drawnPages();
    expect(Math.min(...middle)).toBeGreaterThan(140);
    expect(Math.max(...middle)).toBeLessThan(160);
    await waitFor(async () => script<boolean>(app, "const c = document.querySelector('[data-page-number=\"150\"] canvas'); return !!c && c.width > 0"), "page 150 on its canvas", 30000);
    await new Promise((r) => setTimeout(r, 500));
    await screenshot(app, "documents-pdf-page-150.png");

    await app.driver.findElement({ css: '[aria-label="Zoom in"]' }).click();
    await waitFor(async () => (await script<string>(app, "return document.querySelector('[aria-label=\"Fit to width\"]').textContent")) === "125%", "the zoom at 125%");
    await closeItem(app);
  });

  test("a Word file's links to local paths stay inert and never move the window", async () => {
    await openItem(app, "d-word", "[data-document-page='word']");
    await waitFor(async () => script<boolean>(app, "return !!document.querySelector('.document-word[data-word-drawn] section.docx')"), "the Word pages", 30000);
    const links = await script<{ text: string; href: string | null; target: string | null }[]>(
      app,
      "return [...document.querySelectorAll('.document-word a')].map((a) => ({ text: a.textContent, href: a.getAttribute('href'), target: a.getAttribute('target') }))",
    );
    expect(links).toEqual([
      { text: "the local file", href: "", target: null },
      { text: "a bare path", href: "/bin/sh", target: null },
      { text: "the project page", href: "https://example.org/project", target: null },
    ]);
    const before = await script<string>(app, "return location.href");
    for (const text of ["the local file", "a bare path"]) {
      const link = await app.driver.findElement({ xpath: `//div[contains(@class,'document-word')]//a[normalize-space()='${text}']/span` });
      // The zoomed page can confuse the driver's hit test; the page's own click is the fallback.
      await link.click().catch(() => script(app, "arguments[0].click()", link));
      await new Promise((r) => setTimeout(r, 400));
      expect(await script<string>(app, "return location.href")).toBe(before);
      expect(await script<boolean>(app, "return !!document.querySelector('.document-word section.docx')")).toBe(true);
    }
    expect(await script<string>(app, "return document.querySelector('.document-word').innerText")).toContain("Quarterly notes");
    await screenshot(app, "documents-word.png");
    await closeItem(app);
  });

  test("a CSV of 10,000 rows keeps only its visible rows in the page as it scrolls", async () => {
    await openItem(app, "d-csv", "[data-document-page='csv'] .document-table");
    const rowNumbers = () => script<number[]>(app, "return [...document.querySelectorAll('.document-table tbody tr[data-row]')].map((r) => Number(r.dataset.row))");
    await waitFor(async () => (await rowNumbers()).length > 0, "the first rows", 20000);
    const grouped = await script<string>(app, "return (10000).toLocaleString()");
    expect(await script<string>(app, "return document.querySelector('.document-table-summary').textContent")).toBe(`CSV${grouped} rows·4 columns`);
    const first = await rowNumbers();
    expect(first[0]).toBe(1);
    expect(first.length).toBeLessThan(60);
    await screenshot(app, "documents-csv-top.png");

    await script(app, "const area = document.querySelector('.document-table'); area.scrollTop = area.scrollHeight");
    await waitFor(async () => (await rowNumbers()).includes(10_000), "the last row", 20000);
    const last = await rowNumbers();
    expect(last.length).toBeLessThan(60);
    expect(Math.min(...last)).toBeGreaterThan(9_900);
    await new Promise((r) => setTimeout(r, 300));
    await screenshot(app, "documents-csv-bottom.png");

    const find = await app.driver.findElement({ css: "[aria-label='Find in table']" });
    await find.sendKeys("town 5 99");
    await waitFor(
      async () => (await script<string>(app, "return document.querySelector('.document-table-summary').textContent")).includes(` of ${grouped} rows`),
      "the filtered summary",
    );
    expect(await script<number>(app, "return document.querySelector('.document-table').scrollTop")).toBe(0);
    await closeItem(app);
  });

  test("a Markdown file draws its Mermaid diagram, runs none of its scripts and keeps its links in the page", async () => {
    await openItem(app, "d-md", "[data-document-page='markdown'] .markdown-document h1");
    await waitFor(async () => script<boolean>(app, "return !!document.querySelector('.markdown-document .markdown-mermaid svg')"), "the diagram", 30000);
    expect(await script<unknown>(app, "return window.hostileRan ?? null")).toBeNull();
    expect(await script<number>(app, "return document.querySelectorAll('.markdown-document script').length")).toBe(0);
    const before = await script<string>(app, "return location.href");
    await app.driver.findElement({ xpath: "//div[contains(@class,'markdown-document')]//a[normalize-space()='the shell']" }).click();
    await new Promise((r) => setTimeout(r, 300));
    expect(await script<string>(app, "return location.href")).toBe(before);
    await new Promise((r) => setTimeout(r, 300));
    await screenshot(app, "documents-markdown.png");
    await closeItem(app);
  });

  test("a Word file that unpacks to gigabytes is refused with a sentence, and a damaged PDF says so", async () => {
    await openItem(app, "d-bomb", "[data-document-page='word'] .document-unreadable");
    expect(await script<string>(app, "return document.querySelector('.document-word').innerText")).toContain(
      "This document unpacks to more than 200 MB, so it isn’t opened.",
    );
    await screenshot(app, "documents-zip-bomb.png");
    await closeItem(app);
    await openItem(app, "d-damaged", "[data-pdf-reader] [role=alert]");
    expect(await script<string>(app, "return document.querySelector('[data-pdf-reader] [role=alert]').innerText")).toContain("This document couldn’t be loaded.");
    expect(await script<string | null>(app, "return document.querySelector('[data-pdf-reader] [role=alert] a').getAttribute('rel')")).toContain("noreferrer");
    await closeItem(app);
  });

  test("a workbook of two sheets shows a tab for each and the chosen sheet in a frame that runs no script", async () => {
    await openItem(app, "d-sheets", "[data-sheet-viewer]");
    // The native helper converts the workbook the first time; a busy machine takes a while.
    await waitFor(async () => script<boolean>(app, "return document.querySelectorAll('[data-sheet-viewer] [role=tab]').length === 2 && !!document.querySelector('[data-sheet-viewer] iframe')"), "the two sheets", 120000);
    expect(await script<string[]>(app, "return [...document.querySelectorAll('[data-sheet-viewer] [role=tab]')].map((t) => t.textContent)")).toEqual(["Towns & rivers", "Weather"]);
    expect(await script<string | null>(app, "return document.querySelector('[data-sheet-viewer] iframe').getAttribute('sandbox')")).toBe("");
    expect(await script<string>(app, "return document.querySelector('[data-sheet-viewer] iframe').srcdoc")).toContain("Akerselva");
    await new Promise((r) => setTimeout(r, 500));
    await screenshot(app, "documents-sheets.png");
    await app.driver.findElement({ xpath: "//button[@role='tab'][normalize-space()='Weather']" }).click();
    await waitFor(async () => (await script<string>(app, "return document.querySelector('[data-sheet-viewer] iframe')?.srcdoc ?? ''")).includes("Rain"), "the second sheet");
    await closeItem(app);
  }, 180000);
});
