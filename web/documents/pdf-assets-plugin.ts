// Build step: the PDF renderer's data files (character maps, standard fonts, WebAssembly
// decoders) copied from its package to "/pdfjs/" beside the built pages, so the reader never
// fetches them from elsewhere.
import { readdirSync, readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import type { Plugin } from "vite";

export const PDF_ASSETS_FOLDER = "pdfjs";
const DATA_FOLDERS = ["cmaps", "standard_fonts", "wasm"];

export function pdfAssetsPlugin(): Plugin {
  return {
    name: "quarn-pdf-assets",
    apply: "build",
    generateBundle() {
      const root = dirname(createRequire(import.meta.url).resolve("pdfjs-dist/package.json"));
      for (const folder of DATA_FOLDERS) {
        for (const name of readdirSync(join(root, folder))) {
          this.emitFile({ type: "asset", fileName: `${PDF_ASSETS_FOLDER}/${folder}/${name}`, source: readFileSync(join(root, folder, name)) });
        }
      }
    },
  };
}
