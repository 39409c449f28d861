import { expect, test, vi } from "vitest";
import { generatedPdf } from "../../test/generated-pdf";
import { openNodePdf } from "./node-pdf";
import { readPdfText, type PdfTextDocument } from "./pdf-text";

function fakePdf(pageTexts: readonly string[][]): PdfTextDocument & { read: number[]; destroyed: boolean } {
  const doc = {
    numPages: pageTexts.length,
    read: [] as number[],
    destroyed: false,
    async getPage(n: number) {
      doc.read.push(n);
      const items = pageTexts[n - 1]!.map((str) => ({ str }));
      // Two chunks, as the renderer streams a page's text.
      return {
        streamTextContent: () =>
          new ReadableStream({
            start(controller) {
              controller.enqueue({ items: items.slice(0, 1) });
              controller.enqueue({ items: items.slice(1) });
              controller.close();
            },
          }),
      };
    },
    async destroy() {
      doc.destroyed = true;
    },
  };
  return doc;
}

test("a PDF of 300 short pages gives the words of its first 200 and the full page count", async () => {
  const pdf = fakePdf(Array.from({ length: 300 }, (_, i) => [`page`, `${i + 1}`]));
  const { pages, text } = await readPdfText(pdf);
  expect(pages).toBe(300);
  expect(pdf.read).toHaveLength(200);
  expect(text.startsWith("page 1 page 2 ")).toBe(true);
  expect(text.endsWith("page 200")).toBe(true);
  expect(pdf.destroyed).toBe(true);
});

test("a generated PDF of 300 pages, read by the real renderer, counts 300 and gives the words of 200", async () => {
  const pdf = await openNodePdf(generatedPdf(Array.from({ length: 300 }, (_, i) => `leaf ${i + 1}`)));
  const { pages, text } = await readPdfText(pdf);
  expect(pages).toBe(300);
  expect(text).toContain("leaf 200");
  expect(text).not.toContain("leaf 201");
});

test("reading stops at the first page after 50,000 characters are gathered and keeps 50,000", async () => {
  const long = "x".repeat(30_000);
  const pdf = fakePdf([[long], [long], [long], ["never"]]);
  const { text } = await readPdfText(pdf);
  expect(pdf.read).toEqual([1, 2]);
  expect(text).toHaveLength(50_000);
});

test("runs of white space collapse to one blank and items without text count as empty", async () => {
  const pdf = fakePdf([["  Hello", "\n\nworld  "], ["", "again\t"]]);
  expect((await readPdfText(pdf)).text).toBe("Hello world again");
});

test("the document is released when a page fails", async () => {
  const pdf = fakePdf([["a"]]);
  pdf.getPage = vi.fn(async () => {
    throw new Error("damaged page");
  });
  await expect(readPdfText(pdf)).rejects.toThrow("damaged page");
  expect(pdf.destroyed).toBe(true);
});
