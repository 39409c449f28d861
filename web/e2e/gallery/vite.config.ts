// Builds the kit's style gallery for the end-to-end tests into build/e2e-gallery: one script and
// one stylesheet, injected into the running main window; never part of the shipped pages.
import { resolve } from "node:path";
import tailwindcss from "@tailwindcss/vite";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vite";
import { iconSetPlugin } from "../../ui/kit/icons/icon-set-plugin";
import { siteLogoPlugin } from "../../ui/site-icons/site-logo-plugin";

export const galleryFolder = resolve(import.meta.dirname, "../../../build/e2e-gallery");

export default defineConfig({
  root: resolve(import.meta.dirname, "../.."),
  plugins: [react(), tailwindcss(), iconSetPlugin(), siteLogoPlugin()],
  define: { "process.env.NODE_ENV": JSON.stringify("production") },
  build: {
    outDir: galleryFolder,
    emptyOutDir: true,
    assetsInlineLimit: 0,
    lib: {
      entry: resolve(import.meta.dirname, "gallery.tsx"),
      formats: ["iife"],
      name: "KitGallery",
      fileName: () => "gallery.js",
      cssFileName: "gallery",
    },
  },
});
