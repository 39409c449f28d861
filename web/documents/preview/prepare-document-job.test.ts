// The prepare-document job over a real library folder and index, with the real document helper
// behind the preview service (picture decoding stood in for: it needs a window).
import { existsSync } from "node:fs";
import { join } from "node:path";
import { expect, test, vi } from "vitest";
import type { AppContext } from "../../enrichment/app-context";
import { BackgroundJob } from "../../enrichment/background-job";
import { jobDefinition } from "../../enrichment/job-table";
import type { ItemContentOf } from "../../library/record/item-content";
import { openLibraryService, type LibraryService } from "../../library/library-service";
import { createLogger } from "../../library/logger";
import { newItem } from "../../library/repositories/new-items";
import { shortId } from "../../library/record/short-id";
import { generatedPdf } from "../../test/generated-pdf";
import { wordBody, wordFile } from "../zip-fixtures";
import { useLibraryFixture, type LibraryFixture } from "../../test/library-fixture";
import { createDocumentPreviews, type DocumentPreviewService } from "./document-previews";
import { openNodePdf } from "./node-pdf";
import { DOCUMENT_THUMBNAIL_PATH, prepareDocumentBody } from "./prepare-document-job";

let library: LibraryService;
let fixture: LibraryFixture;
useLibraryFixture(["info"], async (started) => {
  fixture = started;
  library = await openLibraryService(started.opening({ welcomePhoto: false }));
});

const JPEG = new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 1, 2, 3]);
const COLORS = { dominantColor: "#336699", palette: ["#336699", "#ffffff"] };

async function saveDocument(extension: string, bytes: Uint8Array | string) {
  const content: ItemContentOf<"document"> = {
    kind: "document",
    name: `report.${extension}`,
    extension,
    size: "1 KB",
    byteSize: typeof bytes === "string" ? bytes.length : bytes.byteLength,
    url: `files/original.${extension}`,
  };
  const record = newItem({ title: `Report ${extension}`, content, appearance: { dominantColor: "#222222" } }, { createId: shortId, now: () => new Date() });
  const data = typeof bytes === "string" ? new TextEncoder().encode(bytes) : bytes;
  await library.items.saveItemsWithFiles([{ item: record, files: [{ path: content.url, bytes: data }] }]);
  return record;
}

function realPreviews(): DocumentPreviewService {
  return createDocumentPreviews({
    pictures: { createThumbnail: async () => JPEG, readColors: async () => COLORS },
    openPdf: openNodePdf,
  });
}

function setUp(documents: DocumentPreviewService | undefined = realPreviews()) {
  const lines: string[] = [];
  const sink = { warn: (line: string) => lines.push(line), error: (line: string) => lines.push(line) };
  const refreshItems = vi.fn(async () => {});
  const app = { refreshItems, documents } as unknown as AppContext;
  const job = new BackgroundJob(jobDefinition("prepare-document", prepareDocumentBody(createLogger("prepare-document", sink))));
  job.attach({ scope: { library, app, isOnline: () => true }, onError: (id, error) => lines.push(`${id} ${String(error)}`) });
  job.start();
  const run = (itemId: string, maxDurationMs?: number) => job.triggerAndWait({ itemId }, { maxDurationMs });
  const waiting = () => job.definition.findWaiting!({ library, app, isOnline: () => true });
  return { job, run, waiting, lines, refreshItems };
}

const thumbnailFile = (itemId: string) => join(fixture.folder, "items", itemId, DOCUMENT_THUMBNAIL_PATH);

test("a PDF gets its thumbnail, colours, page count and words from the preview, and is not picked again", async () => {
  const record = await saveDocument("pdf", generatedPdf(["Quarterly report", "Revenue grew"]));
  const { run, waiting, job, refreshItems } = setUp();
  expect(await waiting()).toEqual([{ itemId: record.id }]);

  expect(await run(record.id)).toEqual({ ok: true, output: true });
  const stored = (await library.items.getItem(record.id))!;
  expect(stored.thumbnail).toBe(DOCUMENT_THUMBNAIL_PATH);
  expect(stored.appearance).toEqual(COLORS);
  expect(stored.content).toMatchObject({ kind: "document", pages: 2, text: "Quarterly report Revenue grew" });
  expect(Array.from(await library.items.readItemFile(record, DOCUMENT_THUMBNAIL_PATH))).toEqual(Array.from(JPEG));
  expect(await waiting()).toEqual([]);
  await job.whenIdle();
  expect(refreshItems).toHaveBeenCalled();
});

test("a Markdown document gets no thumbnail and its words from the file, cut at 50,000 characters", async () => {
  const record = await saveDocument("md", `# Notes\n${"word ".repeat(12_000)}`);
  const readPreview = vi.fn();
  const { run } = setUp({ readPreview });
  expect(await run(record.id)).toEqual({ ok: true, output: false });
  expect(readPreview).not.toHaveBeenCalled();
  const stored = (await library.items.getItem(record.id))!;
  expect(stored.thumbnail).toBeUndefined();
  expect(stored.content).toMatchObject({ text: `# Notes\n${"word ".repeat(12_000)}`.slice(0, 50_000) });
  expect(existsSync(thumbnailFile(record.id))).toBe(false);
});

test("a PDF whose preview fails is written with an empty text and no thumbnail", async () => {
  const record = await saveDocument("pdf", "%PDF-1.4\nnot a PDF at all");
  const { run, waiting, lines } = setUp();
  expect(await run(record.id)).toEqual({ ok: true, output: false });
  const stored = (await library.items.getItem(record.id))!;
  expect(stored.thumbnail).toBeUndefined();
  expect(stored.appearance).toEqual({ dominantColor: "#222222" });
  expect(stored.content).toMatchObject({ text: "" });
  expect(stored.content).not.toHaveProperty("pages");
  expect(lines.join("\n")).toContain("⚠️ A document's preview couldn't be drawn.");
  expect(lines.join("\n")).toContain("Couldn't draw the document.");
  expect(await waiting()).toEqual([]);
});

test("a CSV is drawn by the helper and its words come from the text reader", async () => {
  const rows = ["name,amount", ...Array.from({ length: 150 }, (_, i) => `row${i + 1},${i}`)];
  const record = await saveDocument("csv", rows.join("\n"));
  const { run } = setUp();
  expect(await run(record.id)).toEqual({ ok: true, output: true });
  const stored = (await library.items.getItem(record.id))!;
  expect(stored.thumbnail).toBe(DOCUMENT_THUMBNAIL_PATH);
  const text = (stored.content as ItemContentOf<"document">).text!;
  expect(text.split("\n")).toHaveLength(101);
  expect(text.endsWith("row100 99")).toBe(true);
});

test("a spreadsheet whose words can't be read is still written with its thumbnail and an empty text", async () => {
  const record = await saveDocument("xlsx", "PK\u0003\u0004 this is no workbook");
  const readPreview = vi.fn(async () => ({ thumbnail: JPEG, colors: COLORS }));
  const { run, lines } = setUp({ readPreview });
  expect(await run(record.id)).toEqual({ ok: true, output: true });
  expect(readPreview).toHaveBeenCalledWith(expect.objectContaining({ id: record.id }), "files/original.xlsx", "spreadsheet");
  const stored = (await library.items.getItem(record.id))!;
  expect(stored.thumbnail).toBe(DOCUMENT_THUMBNAIL_PATH);
  expect(stored.content).toMatchObject({ text: "" });
  expect(lines.join("\n")).toContain("⚠️ A document's words couldn't be read.");
});

test("a run whose time limit passes while it reads fails with the time-out, writes nothing of its own, and marks the document as prepared", async () => {
  const record = await saveDocument("pdf", generatedPdf(["Slow"]));
  let finish: (() => void) | undefined;
  const readPreview = vi.fn(
    () => new Promise<{ thumbnail: Uint8Array }>((resolve) => (finish = () => resolve({ thumbnail: JPEG }))),
  );
  const { run, lines, waiting } = setUp({ readPreview });
  // Long enough for the run to reach the preview on a busy machine.
  const result = await run(record.id, 1500);
  expect(result).toMatchObject({ ok: false, isTimeout: true });
  expect(readPreview).toHaveBeenCalled();
  const marked = (await library.items.getItem(record.id))!;
  expect(marked.content).toMatchObject({ text: "" });
  // The late preview reaches the run's end; a write it queued would come before this no-op one.
  finish?.();
  await new Promise((resolve) => setImmediate(resolve));
  await library.items.changeItem(record.id, () => null);
  const stored = (await library.items.getItem(record.id))!;
  expect(stored.thumbnail).toBeUndefined();
  expect(stored.content).toMatchObject({ text: "" });
  expect(stored.content).not.toHaveProperty("pages");
  expect(existsSync(thumbnailFile(record.id))).toBe(false);
  expect(lines.join("\n")).toContain("❌ Preparing a document failed.");
  // The next start does not pick it again.
  expect(await waiting()).toEqual([]);
});

test("a Word file of a million paragraph openings and no closing is prepared with empty words", async () => {
  const record = await saveDocument("docx", wordFile(wordBody("<w:p>".repeat(1_000_000))));
  const readPreview = vi.fn(async () => ({ thumbnail: JPEG, colors: COLORS }));
  const { run, waiting } = setUp({ readPreview });
  expect(await run(record.id)).toEqual({ ok: true, output: true });
  expect((await library.items.getItem(record.id))!.content).toMatchObject({ text: "" });
  expect(await waiting()).toEqual([]);
});

test("an item that is no longer a document is left alone", async () => {
  const { run } = setUp();
  expect(await run("missing-item")).toEqual({ ok: true, output: false });
});
