// The library's opening as the main window shows it: with the index gone, a library of a few
// thousand items is rebuilt from its folder, and the content area says "Opening your library…"
// with the count read and indexed until the cards arrive; the header shows no count meanwhile.
import { rmSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, expect, test } from "vitest";
import { pageLoaded, type RunningApp, startApp, waitFor } from "./app";
import { manyItems, writeLibrary } from "./fixtures/library-items";
import { libraryReady } from "./library-pages";
import { screenshot } from "./screens";

const total = 4_000;
let app: RunningApp;

const script = <T>(body: string, ...args: unknown[]): Promise<T> => app.driver.executeScript(body, ...args) as Promise<T>;

const openingState = () =>
  script<{ step: string; text: string } | null>(
    `const e = document.querySelector("[data-library-opening]");
     return e ? { step: e.getAttribute("data-library-opening"), text: e.textContent } : null;`,
  );

beforeAll(async () => {
  app = await startApp((home) => writeLibrary(home, manyItems(total)));
  await pageLoaded(app);
  await libraryReady(app, 200000);
}, 300000);

afterAll(async () => {
  await app?.stop();
});

test("a rebuild of the index shows the opening with its count until the library is ready", async () => {
  for (const name of ["index.sqlite", "index.sqlite-wal", "index.sqlite-shm"]) rmSync(join(app.home, "Quarn/.local", name), { force: true });
  await app.driver.navigate().refresh();
  await pageLoaded(app);

  const seen = new Set<string>();
  await waitFor(async () => {
    const state = await openingState();
    if (state) {
      expect(state.text).toMatch(/^Opening your library…((Reading|Indexing) [\d,]+ of 4,000 items)?$/);
      if (state.text.includes(" of ")) seen.add(state.step);
    }
    return seen.has("indexing");
  }, "the rebuild's count", 120000);
  await screenshot(app, "library-opening-rebuild.png");
  expect((await openingState())?.text).toMatch(/^Opening your library…Indexing [\d,]+ of 4,000 items$/);
  // No count is shown for a library still opening.
  expect(await script<string>(`return document.querySelector("[data-view-count]").textContent`)).toBe("");

  await libraryReady(app, 200000);
  expect(await openingState()).toBeNull();
  await waitFor(async () => (await script<string | null>(`return document.querySelector("[data-library-page]")?.getAttribute("data-library-items") ?? null`)) === String(total), "the rebuilt library", 60000);
}, 400000);
