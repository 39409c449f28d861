// The document preview service of the background jobs: the native helper draws the document's
// first page, which becomes the item's thumbnail and colours; spreadsheets also get their sheet
// preview cached for the viewer; PDFs give their page count and words.
import type { DocumentKind } from "../document-kinds";
import type { ImageProcessing, PictureColors } from "../image-processing";
import { invoke } from "../../pages/shell";
import { readPdfText, type OpenPdf } from "./pdf-text";

export interface DocumentPreview {
  thumbnail: Uint8Array;
  colors?: PictureColors;
  pages?: number;
  text?: string;
}

export interface DocumentPreviewService {
  /** `path` is item-relative, such as "files/original.pdf". */
  readPreview(item: { id: string }, path: string, kind: DocumentKind): Promise<DocumentPreview>;
}

export interface DocumentPreviewOptions {
  pictures: Pick<ImageProcessing, "createThumbnail" | "readColors">;
  openPdf: OpenPdf;
}

export function documentLibraryPath(item: { id: string }, path: string): string {
  return `items/${item.id}/${path}`;
}

export function createDocumentPreviews({ pictures, openPdf }: DocumentPreviewOptions): DocumentPreviewService {
  return {
    async readPreview(item, path, kind) {
      const libraryPath = documentLibraryPath(item, path);
      const png = new Uint8Array(await invoke<ArrayBuffer>("draw_document_thumbnail", { path: libraryPath }));
      const thumbnail = await pictures.createThumbnail(png, "image/png");
      const colors = await pictures.readColors(thumbnail).catch(() => undefined);
      const drawn: DocumentPreview = { thumbnail, ...(colors && { colors }) };
      if (kind === "spreadsheet") {
        await invoke("write_document_preview", { path: libraryPath }).catch(() => undefined);
      }
      if (kind !== "pdf") return drawn;
      const bytes = new Uint8Array(await invoke<ArrayBuffer>("read_library_bytes", { root: "library", path: libraryPath }));
      const { pages, text } = await readPdfText(await openPdf(bytes));
      return { ...drawn, pages, text };
    },
  };
}
