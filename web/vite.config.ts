import { resolve } from "node:path";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { defineConfig, type Plugin } from "vite";
import { iconSetPlugin } from "./ui/kit/icons/icon-set-plugin.ts";
import { siteLogoPlugin } from "./ui/site-icons/site-logo-plugin.ts";
import { pdfAssetsPlugin } from "./documents/pdf-assets-plugin.ts";

// In a worker, packages that have a build for workers take it: their browser builds use the
// page's DOM (a DOMParser, document.createElement) as they load, which a worker lacks.
function workerBuilds(): Plugin {
  const builds: Record<string, string> = {
    "hast-util-from-html-isomorphic": "hast-util-from-html-isomorphic/index.js",
    "decode-named-character-reference": "decode-named-character-reference/index.js",
  };
  return {
    name: "quarn-worker-builds",
    enforce: "pre",
    resolveId(source) {
      const build = builds[source];
      return build ? resolve(import.meta.dirname, "node_modules", build) : null;
    },
  };
}

const pages = ["index", "settings", "quick-capture", "capture-hud", "timer-notch", "voice-recorder"];

export default defineConfig({
  root: import.meta.dirname,
  base: "/",
  plugins: [react(), tailwindcss(), iconSetPlugin(), siteLogoPlugin(), pdfAssetsPlugin()],
  // Module workers (the Markdown worker) load their grammars with dynamic imports.
  worker: { format: "es", plugins: () => [workerBuilds()] },
  build: {
    outDir: resolve(import.meta.dirname, "dist"),
    emptyOutDir: true,
    // Scripts stay in files of their own: the content-security policy admits no inline script.
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    rollupOptions: {
      input: Object.fromEntries(pages.map((p) => [p, resolve(import.meta.dirname, `${p}.html`)])),
    },
  },
});
