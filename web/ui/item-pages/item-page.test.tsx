// @vitest-environment happy-dom
// The item page over a real library folder served by the test host: a note typed into and
// closed at once is in its item.json, and a quote's cleared words come back on leaving the field
// without any save.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import type { Editor } from "@tiptap/core";
import { fireEvent, waitFor } from "@testing-library/react";
import { act, type ReactNode } from "react";
import { createRoot, type Root } from "react-dom/client";
import { MemoryRouter } from "react-router";
import { afterEach, beforeAll, describe, expect, test, vi } from "vitest";
import { LibraryProvider, useLibraryContext } from "../../library/library-context";
import { openLibraryService, type LibraryService } from "../../library/library-service";
import { useLibraryFixture } from "../../test/library-fixture";
import { TooltipProvider } from "../kit/tooltip-provider";
import { ItemPage } from "./item-page";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const stamp = "2026-12-15T12:00:00.000Z#dev_pageTestDevice000000000";

function itemJson(id: string, title: string, content: unknown): string {
  return `${JSON.stringify(
    { id, title, content, note: "", tags: [], collectionIds: [], createdAt: "2026-12-15T12:00:00.000Z", favorite: false, status: "active", appearance: { dominantColor: "#cfc8b9" }, changedAt: stamp },
    null,
    2,
  )}\n`;
}

// Longer than a listed record holds of a note.
const longNoteText = `# Long\n\n${Array.from({ length: 1_200 }, (_, at) => `word${at}`).join(" ")} the last words`;

const fixture = useLibraryFixture(["info"], async (library) => {
  library.writeFile("items/n1/item.json", itemJson("n1", "Shopping", { kind: "note", note: { text: "Shopping" } }));
  library.writeFile("items/long1/item.json", itemJson("long1", "Long", { kind: "note", note: { text: longNoteText } }));
  library.writeFile("items/q1/item.json", itemJson("q1", "Stored words.", { kind: "quote", quote: { text: "Stored words.", by: "Someone" } }));
});

let root: Root | undefined;
let container: HTMLElement;

beforeAll(() => {
  // The test host is another origin; the page's calls reach it as the app's own scheme would.
  (window as unknown as { happyDOM: { settings: { fetch: { disableSameOriginPolicy: boolean } } } }).happyDOM.settings.fetch.disableSameOriginPolicy = true;
  // The page's note picker and tooltips measure nothing here.
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  } as unknown as typeof ResizeObserver;
});

afterEach(() => {
  act(() => root?.unmount());
  root = undefined;
  container?.remove();
});

async function mount(library: LibraryService, id: string, show = true, beside: ReactNode = null) {
  container = document.createElement("div");
  document.body.append(container);
  const client = new QueryClient({ defaultOptions: { queries: { retry: false, networkMode: "always" } } });
  root = createRoot(container);
  const render = (shown: boolean) =>
    root!.render(
      <QueryClientProvider client={client}>
        <TooltipProvider>
          <MemoryRouter initialEntries={[`/library/all/items/${id}`]}>
            <LibraryProvider open={async () => library} playSound={() => {}} askPermission={async () => {}}>
              {shown ? <ItemPage itemId={id} /> : null}
              {beside}
            </LibraryProvider>
          </MemoryRouter>
        </TooltipProvider>
      </QueryClientProvider>,
    );
  await act(async () => render(show));
  return { hide: () => act(async () => render(false)) };
}

const stored = (id: string) => JSON.parse(fixture.readFile(`items/${id}/item.json`));

describe("the item page over a real library", () => {
  test("a note closed within 600 ms of typing is still saved, with its title from the text", async () => {
    const library = await openLibraryService(fixture.opening({ welcomePhoto: false }));
    const page = await mount(library, "n1");
    // The rich-text editor keeps its instance on its element for tests.
    const editor = await waitFor(() => {
      const found = container.querySelector<HTMLElement & { editor?: Editor }>("[data-note-body] .ProseMirror");
      expect(found?.editor).toBeDefined();
      return found!.editor!;
    });
    await act(async () => {
      editor.commands.setContent("# Groceries\n\nEggs and bread", { contentType: "markdown", emitUpdate: true });
    });
    const typedAt = Date.now();
    await page.hide();
    expect(Date.now() - typedAt).toBeLessThan(600);
    await waitFor(() => expect(stored("n1").content.note.text).toMatch(/^# Groceries\n\nEggs and bread\n*$/), { timeout: 5000 });
    expect(stored("n1").title).toBe("Groceries");
    expect((await library.items.getItem("n1"))?.title).toBe("Groceries");
  });

  test("clearing a quote's words and leaving the field restores them and saves nothing", async () => {
    const library = await openLibraryService(fixture.opening({ welcomePhoto: false }));
    const change = vi.spyOn(library.items, "changeItem");
    await mount(library, "q1");
    const words = await waitFor(() => {
      const found = container.querySelector<HTMLTextAreaElement>("textarea[name='The words']");
      expect(found).not.toBeNull();
      return found!;
    });
    await act(async () => {
      fireEvent.change(words, { target: { value: "" } });
    });
    expect(words.value).toBe("");
    await act(async () => {
      fireEvent.blur(words);
    });
    expect(words.value).toBe("Stored words.");
    expect(change).not.toHaveBeenCalled();
    expect(stored("q1").content.quote.text).toBe("Stored words.");
  });

  test("a note listed with its text cut opens with its whole text, never the listed opening", async () => {
    const library = await openLibraryService(fixture.opening({ welcomePhoto: false }));
    const listing = vi.spyOn(library.items, "listMatchingItems");
    const read = library.items.getItem.bind(library.items);
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    vi.spyOn(library.items, "getItem").mockImplementation(async (id) => {
      await held;
      return read(id);
    });
    // The view's list as the page finds it.
    function ListedMark() {
      const listed = useLibraryContext().search.items.find((entry) => entry.id === "long1");
      return listed ? <span data-listed-excerpt={String(listed.contentExcerpt === true)} /> : null;
    }
    await mount(library, "long1", true, <ListedMark />);
    await waitFor(() => expect(container.querySelector("[data-listed-excerpt]")?.getAttribute("data-listed-excerpt")).toBe("true"));
    expect(listing).toHaveBeenCalled();
    // While the stored record is read the page waits rather than show the cut text.
    expect(container.querySelector("[data-item-opening]")).not.toBeNull();
    expect(container.querySelector("[data-note-body]")).toBeNull();
    await act(async () => release());
    const editor = await waitFor(() => {
      const found = container.querySelector<HTMLElement & { editor?: Editor }>("[data-note-body] .ProseMirror");
      expect(found?.editor).toBeDefined();
      return found!.editor!;
    });
    await waitFor(() => expect(editor.getText()).toContain("word1199 the last words"));
  });

  test("an item that is not in the library says so", async () => {
    const library = await openLibraryService(fixture.opening({ welcomePhoto: false }));
    await mount(library, "missing");
    await waitFor(() => expect(container.textContent).toContain("This item couldn’t be found."));
  });
});
