// The layout's routes mounted for a test as the page mounts them, over a library stand-in that
// counts three items and lists none.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { HashRouter } from "react-router";
import { vi } from "vitest";
import { LibraryProvider } from "../../library/library-context";
import type { LibraryService } from "../../library/library-service";
import { EMPTY_OVERVIEW } from "../../library/search/library-counts";
import { TooltipProvider } from "../kit/tooltip-provider";
import { AppRoutes } from "./app-routes";
import type { LayoutShell } from "./layout-actions";
import type { ListenFn } from "./use-shell-event";

export function fakeLibrary(): LibraryService {
  return {
    collections: { listCollections: vi.fn(async () => []) },
    items: {
      getOverview: vi.fn(async () => ({ ...EMPTY_OVERVIEW, total: 3 })),
      listMatchingItems: vi.fn(async () => ({ items: [], nextOffset: null })),
      getItem: vi.fn(async () => null),
    },
    reminders: { due: vi.fn(async () => []), markShown: vi.fn(), clear: vi.fn() },
  } as unknown as LibraryService;
}

export interface RoutesSetUp {
  shell: LayoutShell;
  listenTo: ListenFn;
  library?: LibraryService;
  notify?: (reminders: readonly { title: string }[]) => Promise<void>;
}

export async function renderAppRoutes(container: HTMLElement, { shell, listenTo, library = fakeLibrary(), notify = async () => {} }: RoutesSetUp): Promise<Root> {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false, networkMode: "always" } } });
  const root = createRoot(container);
  await act(async () =>
    root.render(
      <QueryClientProvider client={client}>
        <TooltipProvider>
          <HashRouter>
            <LibraryProvider open={async () => library} playSound={() => {}}>
              <AppRoutes shell={shell} listenTo={listenTo} notify={notify} />
            </LibraryProvider>
          </HashRouter>
        </TooltipProvider>
      </QueryClientProvider>,
    ),
  );
  return root;
}
