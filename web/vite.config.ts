import { resolve } from "node:path";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { defineConfig } from "vite";
import { iconSetPlugin } from "./ui/kit/icons/icon-set-plugin.ts";
import { siteLogoPlugin } from "./ui/site-icons/site-logo-plugin.ts";
import { pdfAssetsPlugin } from "./documents/pdf-assets-plugin.ts";

const pages = ["index", "settings", "quick-capture", "capture-hud", "timer-notch", "voice-recorder"];

export default defineConfig({
  root: import.meta.dirname,
  base: "/",
  plugins: [react(), tailwindcss(), iconSetPlugin(), siteLogoPlugin(), pdfAssetsPlugin()],
  // Module workers (the Markdown worker) load their grammars with dynamic imports.
  worker: { format: "es" },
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
