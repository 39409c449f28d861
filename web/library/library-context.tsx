// The main window's one library context: the library opened once through the command bridge,
// then its collections and overview, kept cached until an edit or a sync refreshes them.
import { useQuery } from "@tanstack/react-query";
import { createContext, useContext, useMemo, type ReactNode } from "react";
import type { CollectionSummary } from "./collection-repository";
import type { LibraryService } from "./library-service";
import { openDesktopLibrary } from "./native-command-bridge";
import { EMPTY_OVERVIEW, type LibraryOverview } from "./search/library-counts";

export type LibraryCondition = "error" | "loading" | "ready";

export interface LibraryState {
  services: LibraryService | null;
  collections: CollectionSummary[];
  overview: LibraryOverview;
  isLoading: boolean;
  // The opening's message, else the collections', else the overview's.
  error: string | null;
  retryLoading(): void;
}

export interface LibraryContextValue {
  library: LibraryState;
  condition: LibraryCondition;
}

export const libraryQueryKeys = {
  service: ["library-service"],
  collections: ["collections"],
  overview: ["item-overview"],
} as const;

const noCollections: CollectionSummary[] = [];

const LibraryContext = createContext<LibraryContextValue | null>(null);

export function useLibraryContext(): LibraryContextValue {
  const value = useContext(LibraryContext);
  if (!value) throw new Error("useLibraryContext must be used within LibraryProvider");
  return value;
}

function messageOf(error: unknown): string | null {
  if (error === null || error === undefined) return null;
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

export interface LibraryProviderProps {
  // How the library is opened; the page's one desktop library unless a test gives another.
  open?: () => Promise<LibraryService>;
  children: ReactNode;
}

export function LibraryProvider({ open = openDesktopLibrary, children }: LibraryProviderProps) {
  // Opened once: never retried on its own and never stale.
  const opening = useQuery({
    queryKey: libraryQueryKeys.service,
    queryFn: () => open(),
    retry: false,
    staleTime: Infinity,
    gcTime: Infinity,
    refetchOnWindowFocus: false,
    refetchOnReconnect: false,
    structuralSharing: false,
  });
  const services = opening.data ?? null;

  const collections = useQuery({
    queryKey: libraryQueryKeys.collections,
    queryFn: () => services!.collections.listCollections(),
    enabled: services !== null,
    staleTime: Infinity,
  });
  const overview = useQuery({
    queryKey: libraryQueryKeys.overview,
    queryFn: () => services!.items.getOverview(),
    enabled: services !== null,
    staleTime: Infinity,
  });

  const error = messageOf(opening.error) ?? messageOf(collections.error) ?? messageOf(overview.error);
  const isLoading = opening.isPending || (services !== null && collections.isPending);
  const openingFailed = opening.isError;

  const value = useMemo<LibraryContextValue>(() => {
    const library: LibraryState = {
      services,
      collections: collections.data ?? noCollections,
      overview: overview.data ?? EMPTY_OVERVIEW,
      isLoading,
      error,
      retryLoading() {
        if (openingFailed) void opening.refetch();
        else {
          void collections.refetch();
          void overview.refetch();
        }
      },
    };
    const condition: LibraryCondition = error ? "error" : isLoading ? "loading" : "ready";
    return { library, condition };
  }, [services, collections.data, overview.data, isLoading, error, openingFailed, opening.refetch, collections.refetch, overview.refetch]);

  return <LibraryContext.Provider value={value}>{children}</LibraryContext.Provider>;
}
