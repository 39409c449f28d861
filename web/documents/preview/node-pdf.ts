// The PDF renderer outside a window (tests and tools in Node): its legacy build, no worker file.
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import type { OpenPdf } from "./pdf-text";

export const openNodePdf: OpenPdf = async (bytes) => {
  const { getDocument, VerbosityLevel } = await import("pdfjs-dist/legacy/build/pdf.mjs");
  const root = dirname(createRequire(import.meta.url).resolve("pdfjs-dist/package.json"));
  return getDocument({
    data: bytes,
    standardFontDataUrl: `${join(root, "standard_fonts")}/`,
    isEvalSupported: false,
    verbosity: VerbosityLevel.ERRORS,
  }).promise;
};
