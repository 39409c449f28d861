// The main window's search of the current view: typed words that settle after a pause, filter
// pills, the field's open state, and the list shown, by meaning or in pages of word matches.
import { useInfiniteQuery, useQuery, type QueryKey } from "@tanstack/react-query";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { LibraryItem } from "../repositories/item-rows";
import type { LibraryService } from "../library-service";
import { addFilterPill, parseFilterPill, type FilterPill } from "./filter-pills";
import type { ItemPage } from "./item-search";
import { hasSearchInput, libraryQueryFor, SEARCH_TUNING, type LibraryPlace, type LibraryQuery } from "./library-query";
import { isMeaningSearchOn, MEANING_SEARCH_FALLBACK_WARNING, searchByMeaning, type SearchEmbedder } from "./meaning-search";

export interface LibrarySearch {
  words: string;
  setWords(words: string): void;
  settledWords: string;
  pills: FilterPill[];
  setPills(pills: FilterPill[]): void;
  isFiltering: boolean;
  open: boolean;
  setOpen(open: boolean): void;
  commitWords(): void;
  removePill(id: string): void;
  removeLastPill(): void;
  clear(): void;
  items: LibraryItem[];
  hasMore: boolean;
  isLoadingMore: boolean;
  loadMore(): void;
  loadMoreError: string | null;
  isLoading: boolean;
  isSearchingSemantically: boolean;
  error: string | null;
  reload(): void;
  listAllItemIds(): Promise<string[]>;
}

// The query group of every cached list of items; edits drop hidden items from it and refresh it.
export const ITEMS_QUERY_GROUP = "items";

export const wordPagesKey = (query: LibraryQuery) => [ITEMS_QUERY_GROUP, "words", query] as const;
export const meaningResultKey = (query: LibraryQuery, model: string) => [ITEMS_QUERY_GROUP, "meaning", model, query] as const;

export function errorMessage(error: unknown): string | null {
  if (error === null || error === undefined) return null;
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

// Words settle after the typing pause while the field is open and they are not blank; otherwise at once.
export function useSettledWords(words: string, open: boolean, pauseMs: number = SEARCH_TUNING.typingPauseMs): string {
  const waits = open && words.trim() !== "";
  const [settled, setSettled] = useState(words);
  useEffect(() => {
    if (!waits) {
      setSettled(words);
      return;
    }
    const timer = setTimeout(() => setSettled(words), pauseMs);
    return () => clearTimeout(timer);
  }, [words, waits, pauseMs]);
  return waits ? settled : words;
}

export interface LibrarySearchInput {
  services: LibraryService | null;
  place: LibraryPlace;
  online: boolean;
  // The page's AI service for meaning search; none leaves search to words.
  ai?: SearchEmbedder | null;
  now?: () => Date;
}

const noItems: LibraryItem[] = [];

// Two places are the same view when they differ only in the widening a search applies.
export function sameView(a: LibraryPlace, b: LibraryPlace): boolean {
  return (
    a.status === b.status &&
    a.collectionId === b.collectionId &&
    Boolean(a.unsorted) === Boolean(b.unsorted) &&
    Boolean(a.xBookmarks) === Boolean(b.xBookmarks) &&
    Boolean(a.favorites) === Boolean(b.favorites) &&
    Boolean(a.duplicates) === Boolean(b.duplicates)
  );
}

// The previous list stays on screen while the same view's next search loads (the words or pills
// changed); a view of another place shows its own loading state instead of the last one's items.
export function keepsPreviousList(previousKey: QueryKey | undefined, place: LibraryPlace): boolean {
  const before = (previousKey?.at(-1) as LibraryQuery | undefined)?.place;
  return before !== undefined && sameView(before, place);
}

export function useLibrarySearch({ services, place, online, ai = null, now = () => new Date() }: LibrarySearchInput): LibrarySearch {
  const [words, setWords] = useState("");
  const [pills, setPills] = useState<FilterPill[]>([]);
  const [open, setOpen] = useState(false);
  const [meaningFailedFor, setMeaningFailedFor] = useState<ReadonlySet<string>>(() => new Set());
  const settledWords = useSettledWords(words, open);

  const query = useMemo(() => libraryQueryFor(place, settledWords, pills), [place, settledWords, pills]);
  const meaningOn =
    isMeaningSearchOn({ libraryOpen: services !== null, embeddingIndex: services?.embeddingIndex, online, ai, words: settledWords }) &&
    !meaningFailedFor.has(settledWords);
  const inMeaningMode = meaningOn && ai !== null && services !== null;

  const meaning = useQuery<LibraryItem[] | null, Error, LibraryItem[] | null, ReturnType<typeof meaningResultKey>>({
    queryKey: meaningResultKey(query, ai?.embeddingModel ?? ""),
    enabled: inMeaningMode,
    placeholderData: (previous, previousQuery) => (keepsPreviousList(previousQuery?.queryKey, query.place) ? previous : undefined),
    retry: false,
    queryFn: async ({ signal }) => {
      try {
        return await searchByMeaning({ queries: services!.items, embeddingIndex: services!.embeddingIndex, ai: ai! }, query, signal);
      } catch (error) {
        console.warn(MEANING_SEARCH_FALLBACK_WARNING, error);
        setMeaningFailedFor((failed) => new Set(failed).add(query.words));
        return null;
      }
    },
  });

  const pages = useInfiniteQuery({
    queryKey: wordPagesKey(query),
    enabled: services !== null && !inMeaningMode,
    placeholderData: (previous, previousQuery) => (keepsPreviousList(previousQuery?.queryKey, query.place) ? previous : undefined),
    initialPageParam: 0,
    queryFn: ({ pageParam }): Promise<ItemPage> => services!.items.listMatchingItems(query, pageParam),
    getNextPageParam: (last: ItemPage) => last.nextOffset ?? undefined,
  });

  const wordItems = useMemo(() => pages.data?.pages.flatMap((page) => page.items) ?? noItems, [pages.data]);
  const meaningItems = meaning.data ?? noItems;
  const items = inMeaningMode ? meaningItems : wordItems;

  const clock = useRef(now);
  clock.current = now;
  const commitWords = useCallback(() => {
    const pill = parseFilterPill(words, clock.current());
    if (!pill) return;
    setPills((current) => addFilterPill(current, pill));
    setWords("");
  }, [words]);

  const pagesError = pages.isError && !pages.isFetchNextPageError ? errorMessage(pages.error) : null;
  const loadMoreError = pages.isFetchNextPageError ? errorMessage(pages.error) : null;
  const { fetchNextPage, hasNextPage, isFetchingNextPage, refetch: refetchPages } = pages;
  const refetchMeaning = meaning.refetch;
  const isLoading = inMeaningMode ? meaning.isPending && meaning.isFetching : services === null || pages.isPending;
  const isSearchingSemantically = inMeaningMode && meaning.isFetching;

  // One value per change of what it holds, so the views re-render only then.
  return useMemo<LibrarySearch>(
    () => ({
      words,
      setWords,
      settledWords,
      pills,
      setPills,
      isFiltering: hasSearchInput(words, pills),
      open,
      setOpen,
      commitWords,
      removePill: (id) => setPills((current) => current.filter((pill) => pill.id !== id)),
      removeLastPill: () => setPills((current) => current.slice(0, -1)),
      clear() {
        setWords("");
        setPills([]);
        setOpen(false);
      },
      items,
      hasMore: !inMeaningMode && hasNextPage,
      isLoadingMore: !inMeaningMode && isFetchingNextPage,
      loadMore() {
        if (!inMeaningMode && hasNextPage && !isFetchingNextPage) void fetchNextPage();
      },
      loadMoreError: inMeaningMode ? null : loadMoreError,
      isLoading,
      isSearchingSemantically,
      error: inMeaningMode ? null : pagesError,
      reload() {
        if (inMeaningMode) void refetchMeaning();
        else void refetchPages();
      },
      async listAllItemIds() {
        if (inMeaningMode || services === null) return items.map((item) => item.id);
        return services.items.listMatchingItemIds(query);
      },
    }),
    [
      words, settledWords, pills, open, commitWords, items, inMeaningMode, hasNextPage, isFetchingNextPage, fetchNextPage,
      loadMoreError, isLoading, isSearchingSemantically, pagesError, refetchMeaning, refetchPages, services, query,
    ],
  );
}
