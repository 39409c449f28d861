// Documents in the real application: a PDF of 300 pages drawn lazily with its page counter, a
// Word file whose links to local paths stay inert, a CSV of 10,000 rows scrolled with only its
// visible rows in the page, a long Markdown file drawn in parts while the page takes keys, and
// a workbook of two sheets in the sandboxed sheet viewer.
// Screenshots go under artifacts/.
import { chmodSync, existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { Key } from "selenium-webdriver";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { pageLoaded, retryUntil, type RunningApp, startApp, waitFor } from "./app";
import { documentItem, longCsv, longMarkdown, numberedPdf, wordWithLocalLinks } from "./fixtures/document-files";
import { writeLibrary, type FixtureItem } from "./fixtures/library-items";
import { lowContrastTexts } from "./contrast";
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

// 1,500 short sections (about 240 KB), with formulas inline and as a block.
const longDocument = longMarkdown(1500);

const noteWithFormula: FixtureItem = {
  record: {
    id: "d-note-math",
    title: "Right triangles",
    content: { kind: "note", note: { text: "# Right triangles\n\nAlways $$a^2+b^2=c^2$$ holds.", palette: "ochre" } },
    note: "",
    tags: [],
    collectionIds: [],
    createdAt: "2026-12-15T11:00:00.000Z",
    favorite: false,
    status: "active",
    appearance: { dominantColor: "#cfc8b9" },
  } as FixtureItem["record"],
};

// What a formula shows: the MathML copy hidden by KaTeX's stylesheet, the drawn copy in its fonts.
const formulaShown = (app: RunningApp, selector: string) =>
  script<{ mathml: string; drawn: string; font: string } | null>(
    app,
    `const math = document.querySelector(arguments[0]);
     if (!math) return null;
     const mathml = getComputedStyle(math.querySelector(".katex-mathml"));
     const hidden = mathml.position + " " + mathml.clipPath;
     const base = math.querySelector(".katex-html .mord");
     return { mathml: hidden, drawn: getComputedStyle(math.querySelector(".katex-html")).display, font: base ? getComputedStyle(base).fontFamily : "" };`,
    selector,
  );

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
        documentItem("d-md-long", "Field notes.md", "md", Buffer.byteLength(longDocument)),
        noteWithFormula,
      ]);
      const files = (id: string) => join(home, "Quarn", "items", id, "files");
      writeFileSync(join(files("d-pdf"), "original.pdf"), pdf);
      writeFileSync(join(files("d-word"), "original.docx"), word);
      writeFileSync(join(files("d-csv"), "original.csv"), csv);
      writeFileSync(join(files("d-md"), "original.md"), markdown);
      writeFileSync(join(files("d-bomb"), "original.docx"), bomb);
      writeFileSync(join(files("d-damaged"), "original.pdf"), damaged);
      writeFileSync(join(files("d-sheets"), "original.xlsx"), sheets);
      writeFileSync(join(files("d-md-long"), "original.md"), longDocument);
      mkdirSync(join(home, "Downloads"));
      // The desktop's application for PDF files: it notes each file it is asked to open.
      const opener = join(home, "pdf-opener.sh");
      writeFileSync(opener, `#!/bin/sh\nprintf '%s\\n' "$1" >> "${join(home, "opened.txt")}"\n`);
      chmodSync(opener, 0o755);
      mkdirSync(join(home, ".local/share/applications"), { recursive: true });
      writeFileSync(join(home, ".local/share/applications/pdf-opener.desktop"), `[Desktop Entry]\nType=Application\nName=PDF opener\nExec=${opener} %f\nMimeType=application/pdf;\n`);
      mkdirSync(join(home, ".config"), { recursive: true });
      writeFileSync(join(home, ".config/mimeapps.list"), "[Default Applications]\napplication/pdf=pdf-opener.desktop\n");
    });
    await pageLoaded(app);
    await waitFor(async () => (await script<string | null>(app, "return document.querySelector('[data-library-page]')?.getAttribute('data-library-condition') ?? null")) === "ready", "the library to open", 200000);
    await waitFor(async () => (await script<number>(app, "return document.querySelectorAll('[data-library-item-id]').length")) === 9, "the eight documents and the note", 60000);
  }, 240000);

  afterAll(async () => {
    if (!app) return;
    await app.stop({ keepHome: true });
    rmSync(app.home, { recursive: true, force: true, maxRetries: 10, retryDelay: 300 });
  });

  test("the PDF reader's code is loaded ahead of use, before any PDF is opened", async () => {
    // Loading the reader's module puts its stylesheet into the page.
    const readerLoaded = () => script<boolean>(app, "return !!document.querySelector('link[rel=stylesheet][href*=\"/assets/pdf-reader-\"]')");
    await waitFor(readerLoaded, "the PDF reader's code", 30000);
    expect(await script<number>(app, "return document.querySelectorAll('[data-item-page], [data-pdf-reader]').length")).toBe(0);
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

  test("a long Markdown file renders in the Markdown worker and is drawn in order over many frames while the page takes keys; its formulas are drawn once", async () => {
    // A fresh page, whose workers are watched from their start.
    await app.driver.navigate().refresh();
    await pageLoaded(app);
    await waitFor(async () => (await script<number>(app, "return document.querySelectorAll('[data-library-item-id]').length")) === 9, "the cards again", 60000);
    // Each frame notes how many sections are drawn and whether they came in order; each key the
    // page handles notes how many were drawn then.
    await script(
      app,
      `window.markdownWorker = { answers: 0, errors: [] };
       const Original = window.Worker;
       window.Worker = class extends Original {
         constructor(url, options) {
           super(url, options);
           if (options?.name !== "markdown-document.worker") return;
           this.addEventListener("message", () => { window.markdownWorker.answers += 1; });
           this.addEventListener("error", (event) => { window.markdownWorker.errors.push(event.message || "error"); });
         }
       };
       const drawing = (window.drawing = { counts: [], inOrder: true, keys: [], longestFrame: 0 });
       const sections = () => document.querySelectorAll("[data-document-page='markdown'] .markdown-document h2");
       addEventListener("keydown", () => drawing.keys.push(sections().length), true);
       let last = performance.now();
       const frame = (now) => {
         drawing.longestFrame = Math.max(drawing.longestFrame, now - last);
         last = now;
         const drawn = sections();
         const before = drawing.counts.at(-1) ?? 0;
         if (drawn.length !== before) {
           for (let i = before; i < drawn.length; i += 1) if (drawn[i].textContent !== "Section " + (i + 1)) drawing.inOrder = false;
           if (drawn.length < before) drawing.inOrder = false;
           drawing.counts.push(drawn.length);
         }
         requestAnimationFrame(frame);
       };
       requestAnimationFrame(frame);`,
    );
    await openItem(app, "d-md-long", "[data-document-page='markdown']");
    const done = () => script<boolean>(app, "return document.querySelector('[data-document-page=markdown] .markdown-document')?.getAttribute('aria-busy') === 'false'");
    // Keys go in until the whole document is drawn.
    const deadline = Date.now() + 180000;
    while (!(await done())) {
      if (Date.now() > deadline) throw new Error("Timed out waiting for the whole document");
      await app.driver.actions().keyDown(Key.SHIFT).keyUp(Key.SHIFT).perform();
    }
    // The frame that shows the last part.
    await waitFor(async () => script<boolean>(app, "return window.drawing.counts.at(-1) === 1500"), "the last part's frame");
    const drawing = await script<{ counts: number[]; inOrder: boolean; keys: number[]; longestFrame: number }>(app, "return window.drawing");
    expect(drawing.inOrder).toBe(true);
    // Several frames showed part of the document, and a key was handled between two of them.
    expect(drawing.counts.filter((count) => count > 0 && count < 1500).length).toBeGreaterThan(1);
    expect(drawing.keys.some((count) => count > 0 && count < 1500)).toBe(true);
    expect(await script<{ answers: number; errors: string[] }>(app, "return window.markdownWorker")).toEqual({ answers: 1, errors: [] });
    console.info(`Longest frame while the long Markdown file opened: ${Math.round(drawing.longestFrame)} ms, over ${drawing.counts.length} drawn states`);
    // The parts change nothing in the layout: every section stands as far below the one before.
    const gaps = await script<number[]>(
      app,
      "const tops = [...document.querySelectorAll('.markdown-document h2')].map((h) => h.getBoundingClientRect().top); return tops.slice(1).map((top, i) => top - tops[i]);",
    );
    expect(Math.max(...gaps) - Math.min(...gaps)).toBeLessThan(1);

    await script(app, "return document.fonts.ready.then(() => true)");
    for (const selector of [".markdown-document .katex", ".markdown-document .katex-display .katex"]) {
      const shown = await formulaShown(app, selector);
      expect(shown?.mathml).toBe("absolute inset(50%)");
      expect(shown?.drawn).not.toBe("none");
      expect(shown?.font).toMatch(/KaTeX_(Main|Math)/);
    }
    await waitFor(async () => script<boolean>(app, "return document.fonts.check('16px KaTeX_Main') && document.fonts.check('italic 16px KaTeX_Math')"), "KaTeX's fonts");
    await screenshot(app, "documents-markdown-long.png");
    // Further down, where the later parts are, in the dark theme.
    await script(app, "document.querySelector('[data-document-page=markdown]').scrollTop = 120000; window.themeBefore = document.documentElement.getAttribute('data-theme'); document.documentElement.setAttribute('data-theme', 'dark')");
    await screenshot(app, "documents-markdown-long-dark.png");
    await script(app, "document.documentElement.setAttribute('data-theme', window.themeBefore)");
    await closeItem(app);

    const cardFormula = "[data-note-card-with-formula] .katex";
    await waitFor(
      async () =>
        (await script<boolean>(
          app,
          "const card = [...document.querySelectorAll('[data-card-kind=note]')].find((c) => c.innerText.includes('Right triangles')); card?.setAttribute('data-note-card-with-formula', ''); return !!card?.querySelector('.katex');",
        )) && (await formulaShown(app, cardFormula)) !== null,
      "the note card's formula",
    );
    expect((await formulaShown(app, cardFormula))?.mathml).toBe("absolute inset(50%)");
  }, 240000);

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

  test("the reader saves the PDF into Downloads under a free name and says so; a damaged one opens in the desktop's application", async () => {
    const status = () => script<string | null>(app, "return document.querySelector('[data-pdf-reader-status]')?.textContent ?? null");
    await openItem(app, "d-pdf", "[data-pdf-reader] button[aria-label='Download Three hundred pages']");
    for (const name of ["Three hundred pages.pdf", "Three hundred pages 2.pdf"]) {
      await app.driver.findElement({ css: "[data-pdf-reader] button[aria-label='Download Three hundred pages']" }).click();
      await waitFor(async () => (await status()) === `Saved to Downloads as “${name}”.`, `the saved ${name}`, 20000);
      expect(readFileSync(join(app.home, "Downloads", name)).equals(pdf)).toBe(true);
    }
    // The desktop's own Downloads folder is the one named in its user folders; a missing one says so.
    const userDirs = join(app.home, ".config", "user-dirs.dirs");
    mkdirSync(join(app.home, "Fetched"));
    for (const { folder, said } of [
      { folder: "Fetched", said: "Saved to Downloads as “Three hundred pages.pdf”." },
      { folder: "Gone", said: "Couldn't save the file to Downloads." },
    ]) {
      writeFileSync(userDirs, `XDG_DOWNLOAD_DIR="$HOME/${folder}"\n`);
      await app.driver.findElement({ css: "[data-pdf-reader] button[aria-label='Download Three hundred pages']" }).click();
      await waitFor(async () => (await status()) === said, `“${said}”`, 20000);
    }
    expect(readFileSync(join(app.home, "Fetched", "Three hundred pages.pdf")).equals(pdf)).toBe(true);
    expect(existsSync(join(app.home, "Gone"))).toBe(false);
    // The sentence and the reader's controls stand on their paper in both themes.
    await script(app, "window.themeBefore = document.documentElement.getAttribute('data-theme')");
    for (const theme of ["light", "dark"]) {
      await script(app, "document.documentElement.setAttribute('data-theme', arguments[0])", theme);
      for (const part of ["[data-pdf-reader-status]", "[data-pdf-page-counter]"]) expect(await lowContrastTexts(app, part)).toEqual([]);
      await screenshot(app, `documents-pdf-download-failed-${theme}.png`);
    }
    await script(app, "document.documentElement.setAttribute('data-theme', window.themeBefore)");
    rmSync(userDirs);
    await closeItem(app);

    await openItem(app, "d-damaged", "[data-pdf-reader] [role=alert] a");
    const opened = join(app.home, "opened.txt");
    // A click the page lets pass is made again, only while the application has not been asked.
    await retryUntil(
      () => app.driver.findElement({ css: "[data-pdf-reader] [role=alert] a" }).click(),
      async () => existsSync(opened) && readFileSync(opened, "utf8").includes("d-damaged"),
      "the desktop's application to get the file",
      3,
      20000,
    );
    expect(readFileSync(opened, "utf8").trim().split("\n")[0]).toBe(join(app.home, "Quarn", "items", "d-damaged", "files", "original.pdf"));
    expect(await script<string>(app, "return location.hash")).toContain("d-damaged");
    await closeItem(app);
  }, 120000);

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
