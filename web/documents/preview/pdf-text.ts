// The words of a PDF for search: the text items of its first pages joined with blanks, within
// the capture limits, and its full page count.

export const PdfTextLimits = { maxPages: 200, maxCharacters: 50_000 } as const;

// What the text reading needs of an opened PDF (the renderer's document proxy has this shape).
export interface PdfTextDocument {
  numPages: number;
  getPage(pageNumber: number): Promise<{ streamTextContent(): ReadableStream<{ items: readonly unknown[] }> }>;
  destroy(): Promise<void>;
}

// A page's text items, read from the renderer's stream with a reader: the web view cannot
// iterate streams with `for await`, which the renderer's own whole-page reading uses.
async function pageItems(page: Awaited<ReturnType<PdfTextDocument["getPage"]>>): Promise<unknown[]> {
  const reader = page.streamTextContent().getReader();
  const items: unknown[] = [];
  try {
    for (let chunk = await reader.read(); !chunk.done; chunk = await reader.read()) items.push(...chunk.value.items);
  } finally {
    reader.releaseLock();
  }
  return items;
}

export type OpenPdf = (bytes: Uint8Array) => Promise<PdfTextDocument>;

function itemText(item: unknown): string {
  return typeof item === "object" && item !== null && typeof (item as { str?: unknown }).str === "string"
    ? (item as { str: string }).str
    : "";
}

/** Reads the text of pages 1 to 200 while at most 50,000 characters are gathered; releases the document. */
export async function readPdfText(pdf: PdfTextDocument): Promise<{ pages: number; text: string }> {
  try {
    const last = Math.min(pdf.numPages, PdfTextLimits.maxPages);
    const pages: string[] = [];
    let gathered = 0;
    for (let n = 1; n <= last && gathered <= PdfTextLimits.maxCharacters; n++) {
      const text = (await pageItems(await pdf.getPage(n))).map(itemText).join(" ");
      pages.push(text);
      gathered += text.length;
    }
    const text = pages.join(" ").replace(/\s+/g, " ").trim().slice(0, PdfTextLimits.maxCharacters);
    return { pages: pdf.numPages, text };
  } finally {
    await pdf.destroy();
  }
}
