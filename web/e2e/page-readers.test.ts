// The page readers' platform facilities in the real web view: the picture decoder reads the
// raster types a web picture may have, and HTML from outside is parsed into an inert document.
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, expect, test } from "vitest";
import { inPage, pageLoaded, startApp, type RunningApp } from "./app";

let app: RunningApp;
const pictures: Record<string, string> = {};

beforeAll(async () => {
  const folder = mkdtempSync(join(tmpdir(), "quarn-pictures-"));
  const encoders: Record<string, string[]> = { png: [], jpg: [], webp: ["-c:v", "libwebp"], avif: ["-c:v", "libaom-av1", "-still-picture", "1"] };
  for (const [extension, codec] of Object.entries(encoders)) {
    const path = join(folder, `red.${extension}`);
    const made = spawnSync("ffmpeg", ["-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=300x200:d=1", "-frames:v", "1", ...codec, path]);
    if (made.status !== 0) throw new Error(`ffmpeg could not write ${extension}: ${made.stderr}`);
    pictures[extension] = readFileSync(path).toString("base64");
  }
  rmSync(folder, { recursive: true, force: true });
  app = await startApp();
  await pageLoaded(app);
});

afterAll(async () => {
  await app?.stop();
});

test.each([
  ["png", "image/png"],
  ["jpg", "image/jpeg"],
  ["webp", "image/webp"],
  ["avif", "image/avif"],
])("the web view decodes a %s picture", async (extension, type) => {
  const size = await inPage<{ width: number; height: number } | { thrown: string }>(
    app.driver,
    `const bytes = Uint8Array.from(atob(args[0]), (c) => c.charCodeAt(0));
     const bitmap = await createImageBitmap(new Blob([bytes], { type: args[1] }));
     const size = { width: bitmap.width, height: bitmap.height };
     bitmap.close();
     return size;`,
    pictures[extension],
    type,
  );
  expect(size).toEqual({ width: 300, height: 200 });
});

test("outside HTML parses into an inert document with the selectors the readers use", async () => {
  const result = await inPage<Record<string, unknown>>(
    app.driver,
    `const html = '<html><head><title> A  page </title><meta property="og:image" content="/a.jpg">' +
       '<script>window.__pageRan = 1</script><script type="application/ld+json">{"@type":"Article"}</script></head>' +
       '<body><nav><img src="/nav.jpg"></nav><main><div class="site-logo"><img id="x" src="/l.jpg" onerror="window.__pageRan = 2"></div>' +
       '<picture><source srcset="/p1.jpg 1x, /p2.jpg 2x"><img class="EmbeddedMediaImage" src="/p.jpg"></picture></main></body></html>';
     const doc = new DOMParser().parseFromString(html, "text/html");
     await new Promise((r) => setTimeout(r, 200));
     const img = doc.querySelector("main img, article img");
     return {
       ran: window.__pageRan ?? null,
       title: doc.querySelector("title").textContent,
       og: doc.querySelector('meta[property="og:image"], meta[name="og:image"]').getAttribute("content"),
       ld: doc.querySelectorAll('script[type="application/ld+json"]').length,
       named: img.closest("[class], [id]").getAttribute("id"),
       inNav: doc.querySelector("nav img").closest("nav, header, footer, button") !== null,
       source: doc.querySelector("img.EmbeddedMediaImage").closest("picture").querySelector("source[srcset]").getAttribute("srcset"),
     };`,
  );
  expect(result).toEqual({
    ran: null,
    title: " A  page ",
    og: "/a.jpg",
    ld: 1,
    named: "x",
    inNav: true,
    source: "/p1.jpg 1x, /p2.jpg 2x",
  });
});
