// @vitest-environment happy-dom
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { createRoot } from "react-dom/client";
import { afterEach, expect, test, vi } from "vitest";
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
  root.render(node);
  unmount = () => root.unmount();
}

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
  return vi.waitFor(() => expect((thrown as Error)?.message).toBe("useLibraryContext must be used within LibraryProvider"));
});

test("an opened library whose collections fail shows their error; retrying reloads them", async () => {
  const listCollections = vi.fn().mockRejectedValueOnce("Library index: database is locked").mockResolvedValue([]);
  const library = {
    collections: { listCollections },
    items: { getOverview: vi.fn(async () => ({ ...EMPTY_OVERVIEW, total: 2 })) },
  } as unknown as LibraryService;
  const client = new QueryClient({ defaultOptions: { queries: { retry: false, networkMode: "always" } } });
  render(
    <QueryClientProvider client={client}>
      <LibraryProvider open={async () => library}>
        <Probe />
      </LibraryProvider>
    </QueryClientProvider>,
  );
  await vi.waitFor(() => expect(seen?.condition).toBe("error"));
  expect(seen?.library.error).toBe("Library index: database is locked");
  expect(seen?.library.services).toBe(library);
  seen!.library.retryLoading();
  await vi.waitFor(() => expect(seen?.condition).toBe("ready"));
  expect(seen?.library.overview.total).toBe(2);
  expect(listCollections).toHaveBeenCalledTimes(2);
});
