// Build step: the site logos rasterised with rsvg-convert into PNG pictures, served as the module
// "virtual:quarn-site-logos" (data URLs, or the address of a logo kept as its own web asset).
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import type { Plugin } from "vite";
import { SITE_LOGO_SOURCES, type SiteLogoSource } from "./site-logo-sources.ts";

export const SITE_LOGOS_MODULE = "virtual:quarn-site-logos";
const RESOLVED = "\0" + SITE_LOGOS_MODULE;

function simpleIconsFolder(): string {
  // The package exports no package.json; its main module sits at the top of the package.
  return dirname(createRequire(import.meta.url).resolve("simple-icons"));
}

export function logoSvg(source: SiteLogoSource, folder = simpleIconsFolder()): string {
  if ("svg" in source.artwork) return source.artwork.svg;
  const glyph = readFileSync(join(folder, "icons", `${source.artwork.simpleIcon}.svg`), "utf8");
  const paths = [...glyph.matchAll(/<path\b[^>]*\bd="([^"]+)"/g)].map((m) => m[1]);
  if (paths.length === 0) throw new Error(`No artwork for the ${source.platform} logo`);
  return (
    '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">' +
    `<rect width="24" height="24" rx="5.5" fill="${source.artwork.tile}"/>` +
    '<g transform="translate(4.8 4.8) scale(0.6)">' +
    paths.map((d) => `<path fill="#fff" d="${d}"/>`).join("") +
    "</g></svg>"
  );
}

export function rasterise(svg: string, size: number): Buffer {
  return execFileSync("rsvg-convert", ["-w", String(size), "-h", String(size), "-f", "png"], { input: svg });
}

export function siteLogoPlugin(): Plugin {
  let pictures: { module: string; assets: { fileName: string; source: Buffer }[] } | undefined;
  function build() {
    const folder = simpleIconsFolder();
    const entries: Record<string, string> = {};
    const assets: { fileName: string; source: Buffer }[] = [];
    for (const source of SITE_LOGO_SOURCES) {
      const png = rasterise(logoSvg(source, folder), source.size);
      if (source.separateAsset) {
        const fileName = `site-logos/${source.platform}.png`;
        assets.push({ fileName, source: png });
        entries[source.platform] = `/${fileName}`;
      } else entries[source.platform] = `data:image/png;base64,${png.toString("base64")}`;
    }
    assets.push({ fileName: "licences/simple-icons.txt", source: readFileSync(join(folder, "LICENSE.md")) });
    return { module: `export default ${JSON.stringify(entries)};\n`, assets };
  }
  return {
    name: "quarn-site-logos",
    resolveId(id) {
      return id === SITE_LOGOS_MODULE ? RESOLVED : undefined;
    },
    load(id) {
      return id === RESOLVED ? (pictures ??= build()).module : undefined;
    },
    generateBundle() {
      for (const asset of (pictures ??= build()).assets) this.emitFile({ type: "asset", ...asset });
    },
  };
}
