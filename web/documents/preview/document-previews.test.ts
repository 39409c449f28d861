// The document preview service over the real native commands and the real document helper.
import { mkdirSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { expect, test, vi } from "vitest";
import { useEmptyLibraryHost } from "../../test/library-fixture";
import { generatedPdf } from "../../test/generated-pdf";
import { createDocumentPreviews } from "./document-previews";
import { openNodePdf } from "./node-pdf";

const host = useEmptyLibraryHost();

const PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
const JPEG = new Uint8Array([0xff, 0xd8, 0xff, 0xe0]);

function writeDocument(itemId: string, name: string, bytes: Uint8Array | string) {
  const file = join(host.libraryFolder, "items", itemId, "files", name);
  mkdirSync(dirname(file), { recursive: true });
  writeFileSync(file, bytes);
}

function setUp() {
  const drawn: Uint8Array[] = [];
  const pictures = {
    createThumbnail: vi.fn(async (bytes: Uint8Array, type?: string) => {
      drawn.push(bytes);
      expect(type).toBe("image/png");
      return JPEG;
    }),
    readColors: vi.fn(async () => ({ dominantColor: "#ffffff", palette: ["#ffffff", "#000000"] })),
  };
  return { drawn, pictures, previews: createDocumentPreviews({ pictures, openPdf: openNodePdf }) };
}

test("a PDF gives its thumbnail from the helper's PNG, its colours, its page count and its words", async () => {
  writeDocument("doc1", "original.pdf", generatedPdf(["First   page", "Second (page)", "Third"]));
  const { drawn, pictures, previews } = setUp();
  const preview = await previews.readPreview({ id: "doc1" }, "files/original.pdf", "pdf");
  expect(preview).toEqual({
    thumbnail: JPEG,
    colors: { dominantColor: "#ffffff", palette: ["#ffffff", "#000000"] },
    pages: 3,
    text: "First page Second (page) Third",
  });
  expect(Array.from(drawn[0]!.slice(0, 8))).toEqual(PNG_SIGNATURE);
  expect(pictures.readColors).toHaveBeenCalledWith(JPEG);
});

test("colours that can't be read are left out; a CSV answers no page count or words", async () => {
  writeDocument("doc2", "original.csv", "name,amount\nAda,12\n");
  const { pictures, previews } = setUp();
  pictures.readColors.mockRejectedValueOnce(new Error("no canvas"));
  expect(await previews.readPreview({ id: "doc2" }, "files/original.csv", "csv")).toEqual({ thumbnail: JPEG });
});

test("a spreadsheet whose sheet preview fails still answers its thumbnail", async () => {
  // The helper draws a table for this file but makes sheet previews only of workbooks.
  writeDocument("doc3", "original.csv", "a;b\n1;2\n");
  const { previews } = setUp();
  expect(await previews.readPreview({ id: "doc3" }, "files/original.csv", "spreadsheet")).toEqual({
    thumbnail: JPEG,
    colors: { dominantColor: "#ffffff", palette: ["#ffffff", "#000000"] },
  });
});

test("a damaged PDF fails with the helper's sentence", async () => {
  writeDocument("doc4", "original.pdf", "%PDF-1.4\nnot really");
  const { previews, pictures } = setUp();
  await expect(previews.readPreview({ id: "doc4" }, "files/original.pdf", "pdf")).rejects.toBe("Couldn't draw the document.");
  expect(pictures.createThumbnail).not.toHaveBeenCalled();
});

test("a path that leaves the item's folder is refused before anything is drawn", async () => {
  const { previews } = setUp();
  await expect(previews.readPreview({ id: "doc5" }, "../../../etc/passwd", "pdf")).rejects.toBe("That path is outside the library.");
});
