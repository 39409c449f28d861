// The PDF renderer as the window opens documents for their words: one shared worker served from
// the app's own assets, no evaluated code, its data files from the app's "/pdfjs/" folder.
import type { OpenPdf } from "./pdf-text";

const PDF_DATA_FOLDER = "/pdfjs/";

export const openPagePdf: OpenPdf = async (bytes) => {
  const [{ GlobalWorkerOptions, getDocument }, { default: workerUrl }] = await Promise.all([
    import("pdfjs-dist"),
    import("pdfjs-dist/build/pdf.worker.min.mjs?url"),
  ]);
  if (typeof Worker !== "undefined" && !GlobalWorkerOptions.workerPort) {
    GlobalWorkerOptions.workerPort = new Worker(workerUrl, { type: "module", name: "pdf-worker" });
  }
  return getDocument({
    data: bytes,
    cMapUrl: `${PDF_DATA_FOLDER}cmaps/`,
    cMapPacked: true,
    standardFontDataUrl: `${PDF_DATA_FOLDER}standard_fonts/`,
    wasmUrl: `${PDF_DATA_FOLDER}wasm/`,
    isEvalSupported: false,
    enableXfa: false,
  }).promise;
};
