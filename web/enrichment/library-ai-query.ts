// The page's AI service and stored key in the query cache: "library-ai" is never stale, never
// dropped and fetched whether or not the page is online; "ai-key" holds the stored key.
import { useQuery, type QueryClient } from "@tanstack/react-query";
import { readAiKey } from "./ai-key";
import { libraryAiReader, pageAiSources, type LibraryAiReader, type LibraryAiService } from "./library-ai-service";

export const LIBRARY_AI_QUERY_KEY = ["library-ai"] as const;
export const AI_KEY_QUERY_KEY = ["ai-key"] as const;

let pageReader: LibraryAiReader | null = null;

// The window's one reader, made on first use.
export function pageLibraryAi(): LibraryAiReader {
  pageReader ??= libraryAiReader(pageAiSources());
  return pageReader;
}

export const libraryAiQuery = {
  queryKey: LIBRARY_AI_QUERY_KEY,
  queryFn: (): Promise<LibraryAiService> => pageLibraryAi().readAi(),
  staleTime: Infinity,
  gcTime: Infinity,
  networkMode: "always",
  refetchOnWindowFocus: false,
  refetchOnReconnect: false,
  structuralSharing: false,
} as const;

export const aiKeyQuery = {
  queryKey: AI_KEY_QUERY_KEY,
  queryFn: readAiKey,
  networkMode: "always",
} as const;

export function useLibraryAi() {
  return useQuery(libraryAiQuery);
}

export function useStoredAiKey() {
  return useQuery(aiKeyQuery);
}

// The current service through the query cache; built when there is none.
export function readPageAi(client: QueryClient): Promise<LibraryAiService> {
  return client.fetchQuery(libraryAiQuery);
}

// After the key or the switch changed: the next use builds the service again from them.
export async function reloadLibraryAi(client: QueryClient): Promise<void> {
  pageLibraryAi().reload();
  await Promise.all([
    client.invalidateQueries({ queryKey: LIBRARY_AI_QUERY_KEY }),
    client.invalidateQueries({ queryKey: AI_KEY_QUERY_KEY }),
  ]);
}
