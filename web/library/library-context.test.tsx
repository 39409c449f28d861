// @vitest-environment happy-dom
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { waitFor } from "@testing-library/react";
import { act } from "react";
import { createRoot } from "react-dom/client";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";

// act() knows it runs in a test; waitFor lets the queries' own updates through meanwhile.
(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
import { LibraryProvider, useLibraryContext, type LibraryContextValue } from "./library-context";
import type { LibraryService } from "./library-service";
import { EMPTY_OVERVIEW } from "./search/library-counts";

let seen: LibraryContextValue | undefined;
let unmount: (() => void) | undefined;

function Probe() {
  seen = useLibraryContext();
  return null;
}

function render(node: React.ReactNode) {
  const container = document.createElement("div");
  const root = createRoot(container);
  act(() => root.render(node));
  unmount = () => act(() => root.unmount());
}

function fakeLibrary(overrides: Record<string, unknown> = {}) {
  return {
    collections: { listCollections: vi.fn(async () => []) },
    items: {
      getOverview: vi.fn(async () => ({ ...EMPTY_OVERVIEW, total: 2 })),
      listMatchingItems: vi.fn(async () => ({ items: [], nextOffset: null })),
      listMatchingItemIds: vi.fn(async () => []),
      ...overrides,
    },
  } as unknown as LibraryService;
}

function renderProvider(library: LibraryService, path = "/library/all") {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false, networkMode: "always" } } });
  render(
    <QueryClientProvider client={client}>
      <MemoryRouter initialEntries={[path]}>
        <LibraryProvider open={async () => library}>
          <Probe />
        </LibraryProvider>
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

beforeEach(() => localStorage.clear());

afterEach(() => {
  unmount?.();
  seen = undefined;
  vi.restoreAllMocks();
});

test("outside the provider the context refuses", () => {
  let thrown: unknown;
  function Bare() {
    try {
      useLibraryContext();
    } catch (error) {
      thrown = error;
    }
    return null;
  }
  render(<Bare />);
  return waitFor(() => expect((thrown as Error)?.message).toBe("useLibraryContext must be used within LibraryProvider"));
});

test("an opened library whose collections fail shows their error; retrying reloads them", async () => {
  const listCollections = vi.fn().mockRejectedValueOnce("Library index: database is locked").mockResolvedValue([]);
  const library = fakeLibrary();
  (library.collections as unknown as { listCollections: unknown }).listCollections = listCollections;
  renderProvider(library);
  await waitFor(() => expect(seen?.condition).toBe("error"));
  expect(seen?.library.error).toBe("Library index: database is locked");
  expect(seen?.library.services).toBe(library);
  act(() => seen!.library.retryLoading());
  await waitFor(() => expect(seen?.condition).toBe("ready"));
  expect(seen?.library.overview.total).toBe(2);
  expect(listCollections).toHaveBeenCalledTimes(2);
});

test("the search of a collection path asks for that collection's place, and its error is the context's condition", async () => {
  const listMatchingItems = vi.fn(async () => Promise.reject(new Error("Library index: no such column: x")));
  renderProvider(fakeLibrary({ listMatchingItems }), "/collections/a%20b/items/x%2Fy");
  await waitFor(() => expect(seen?.condition).toBe("error"));
  expect(seen?.view).toBe("collection:a b");
  expect(seen?.search.error).toBe("Library index: no such column: x");
  expect(seen?.library.error).toBeNull();
  expect(listMatchingItems).toHaveBeenCalledWith({ words: "", place: { status: "active", collectionId: "a b" }, pills: [] }, 0);
});

test("the layout is read from quarn.library.layout once and written back on every change, clamped", async () => {
  localStorage.setItem("quarn.library.layout", JSON.stringify({ view: "list", grid: { cardsPerRow: 4, gap: 12 } }));
  renderProvider(fakeLibrary());
  await waitFor(() => expect(seen?.condition).toBe("ready"));
  expect([seen?.layout, seen?.gridPreferences]).toEqual(["list", { cardsPerRow: 4, gap: 12 }]);
  act(() => seen!.setLayout("grid"));
  act(() => seen!.setGridPreferences({ cardsPerRow: 8, gap: 30 }));
  expect(JSON.parse(localStorage.getItem("quarn.library.layout")!)).toEqual({ view: "grid", grid: { cardsPerRow: 5, gap: 32 } });
  expect(seen?.gridPreferences).toEqual({ cardsPerRow: 5, gap: 32 });
});

test("words typed in the open search field settle after the typing pause", async () => {
  const listMatchingItems = vi.fn(async () => ({ items: [], nextOffset: null }));
  renderProvider(fakeLibrary({ listMatchingItems }));
  await waitFor(() => expect(seen?.condition).toBe("ready"));
  act(() => {
    seen!.search.setOpen(true);
    seen!.search.setWords("tea");
  });
  expect(seen?.search.settledWords).toBe("");
  expect(seen?.search.isFiltering).toBe(true);
  await waitFor(() => expect(seen?.search.settledWords).toBe("tea"));
  await waitFor(() =>
    expect(listMatchingItems).toHaveBeenLastCalledWith({ words: "tea", place: { status: "active" }, pills: [] }, 0),
  );
  act(() => {
    seen!.search.setWords("#Green   tea");
  });
  act(() => seen!.search.commitWords());
  expect(seen?.search.words).toBe("");
  expect(seen?.search.pills.map((pill) => pill.id)).toEqual(["tag:green tea"]);
  act(() => seen!.search.clear());
  expect([seen?.search.open, seen?.search.pills, seen?.search.words]).toEqual([false, [], ""]);
});

test("the collection editor and the scroll memory live in the context", async () => {
  renderProvider(fakeLibrary());
  await waitFor(() => expect(seen?.condition).toBe("ready"));
  const memory = seen!.viewportState;
  memory.set('["all","",[],"grid"]', 420);
  act(() => seen!.editCollection("new"));
  expect(seen?.collectionEditor).toBe("new");
  expect(seen?.viewportState).toBe(memory);
});

test("an edit through the context plays its sound, shows its notice and refreshes the overview", async () => {
  const library = fakeLibrary({ setStatus: vi.fn(), changeItems: vi.fn(async () => {}) });
  const sounds: string[] = [];
  const client = new QueryClient({ defaultOptions: { queries: { retry: false, networkMode: "always" } } });
  render(
    <QueryClientProvider client={client}>
      <MemoryRouter initialEntries={["/library/all"]}>
        <LibraryProvider open={async () => library} playSound={(sound) => void sounds.push(sound)}>
          <Probe />
        </LibraryProvider>
      </MemoryRouter>
    </QueryClientProvider>,
  );
  await waitFor(() => expect(seen?.condition).toBe("ready"));
  await act(async () => void (await seen!.library.setStatus(["a", "b"], "archived")));
  expect(sounds).toEqual(["filed"]);
  expect(seen?.library.notice).toEqual({ tone: "success", title: "Archived" });
  expect(seen?.library.savedAt).toBeGreaterThan(0);
  await waitFor(() => expect(library.items.getOverview).toHaveBeenCalledTimes(2));
});

describe("meaning search in the view's search", () => {
  function withMeaning(nearest: () => Promise<{ itemId: string; confidence: number }[]>) {
    const tea = { id: "tea", title: "Tea" };
    const cup = { id: "cup", title: "Cup" };
    const library = fakeLibrary({
      listMatchingItemsByIds: vi.fn(async () => [tea]),
      listWordMatchesNotFoundByMeaning: vi.fn(async () => [cup, tea]),
    });
    Object.assign(library, { embeddingIndex: { isAvailable: () => true, nearest: vi.fn(nearest) } });
    const ai = { hasAi: true, embeddingModel: "model-a", embedSearchText: vi.fn(async () => [0.1, 0.2]) };
    const client = new QueryClient({ defaultOptions: { queries: { retry: false, networkMode: "always" } } });
    render(
      <QueryClientProvider client={client}>
        <MemoryRouter initialEntries={["/library/all"]}>
          <LibraryProvider open={async () => library} ai={ai} playSound={() => {}}>
            <Probe />
          </LibraryProvider>
        </MemoryRouter>
      </QueryClientProvider>,
    );
    return library;
  }

  test("words search by meaning first, then the word matches it can't reach, without further pages", async () => {
    withMeaning(async () => [{ itemId: "tea", confidence: 0.9 }]);
    await waitFor(() => expect(seen?.condition).toBe("ready"));
    act(() => seen!.search.setWords("hot drinks"));
    await waitFor(() => expect(seen?.search.items.map((item) => item.id)).toEqual(["tea", "cup"]));
    expect(seen?.search.hasMore).toBe(false);
    expect(await seen!.search.listAllItemIds()).toEqual(["tea", "cup"]);
  });

  test("a failing meaning search falls back to word pages for the same words", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const library = withMeaning(async () => Promise.reject(new Error("Embedding index: disk I/O error")));
    await waitFor(() => expect(seen?.condition).toBe("ready"));
    act(() => seen!.search.setWords("hot drinks"));
    await waitFor(() =>
      expect(library.items.listMatchingItems).toHaveBeenLastCalledWith({ words: "hot drinks", place: { status: "active" }, pills: [] }, 0),
    );
    expect(warn).toHaveBeenCalledWith("⚠️ Semantic search failed; falling back to local text search.", expect.any(Error));
    expect(seen?.search.error).toBeNull();
  });
});
