// @vitest-environment happy-dom
import { waitFor } from "@testing-library/react";
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { MotionGlobalConfig } from "motion/react";
import { afterEach, describe, expect, test, vi } from "vitest";
import type { Logger } from "../../library/logger";
import type { XBookmarkPost } from "../inbox/inbox-entries";
import { X_BOOKMARKS_PAGE, XBookmarksImport, type XImportServices } from "./x-bookmarks-import";
import { XImportPage } from "./x-import-page";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
MotionGlobalConfig.skipAnimations = true;

let root: Root | undefined;
let container: HTMLElement | undefined;
afterEach(() => {
  act(() => root?.unmount());
  container?.remove();
});

function Where() {
  return <output data-where>{useLocation().pathname}</output>;
}

function mount(store: XBookmarksImport, openUrl = vi.fn(async () => {})) {
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  act(() =>
    root!.render(
      <MemoryRouter initialEntries={["/imports"]}>
        <Routes>
          <Route path="imports" element={<XImportPage store={store} openUrl={openUrl} />} />
          <Route path="*" element={<Where />} />
        </Routes>
      </MemoryRouter>,
    ),
  );
  return openUrl;
}

const button = (label: string) => [...container!.querySelectorAll("button")].find((b) => b.textContent === label)!;
const quiet = { name: "x-import", info() {}, warn() {}, error() {} } as unknown as Logger;
const services: XImportServices = {
  items: { findExistingItems: async () => [], saveItems: async () => {} },
  readPictureColors: async () => ({}),
  context: { createId: () => Math.random().toString(36).slice(2), now: () => new Date() },
};
const post = (i: number): XBookmarkPost => ({ id: String(i), handle: "ada", author: "Ada", text: `Post ${i}`, media: [] });

describe("the import page", () => {
  test("Open X waits for the posts and opens the bookmarks page with the marker", async () => {
    const store = new XBookmarksImport(quiet);
    const openUrl = mount(store);
    expect(container!.textContent).toContain("X opens on your bookmarks and the import starts there.");
    act(() => button("Open X in your browser").click());
    expect(openUrl).toHaveBeenCalledWith(X_BOOKMARKS_PAGE);
    expect(X_BOOKMARKS_PAGE).toBe("https://x.com/i/bookmarks#quarn-import");
    expect(container!.querySelector("[data-import-phase]")?.getAttribute("data-import-phase")).toBe("waiting");
    expect(container!.textContent).toContain("Reading your bookmarks on X. Keep that tab open.");
    expect(button("Open X again")).toBeDefined();
  });

  test("closing during an import goes to the X bookmarks and coming back shows the running count", async () => {
    const store = new XBookmarksImport(quiet);
    mount(store);
    await act(() => store.receive({ kind: "x-bookmarks", importId: "i", posts: [post(1), post(2), post(3)], finished: false }, services));
    expect(container!.querySelector("[data-import-count]")?.getAttribute("data-import-count")).toBe("3");
    await waitFor(() => expect(container!.querySelectorAll("[data-import-post]")).toHaveLength(3), { timeout: 5000 });
    act(() => button("Close").click());
    expect(container!.querySelector("[data-where]")?.textContent).toBe("/library/x-bookmarks");
    act(() => root!.unmount());
    mount(store);
    expect(container!.querySelector("[data-import-count]")?.getAttribute("data-import-count")).toBe("3");
    await waitFor(() => expect(container!.textContent).toContain("Importing your bookmarks"));
  });

  test("when done, Open X bookmarks starts over and goes to the bookmarks", async () => {
    const store = new XBookmarksImport(quiet);
    mount(store);
    await act(() => store.receive({ kind: "x-bookmarks", importId: "i", posts: [], finished: true }, services));
    expect(container!.textContent).toContain("Nothing to import");
    act(() => button("Open X bookmarks").click());
    expect(store.read().phase).toBe("start");
    expect(container!.querySelector("[data-where]")?.textContent).toBe("/library/x-bookmarks");
  });
});
