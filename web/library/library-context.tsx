// The main window's one library context: the library opened once for the page,
// its collections and overview kept cached until an edit or a sync refreshes them, every edit of
// the user run one after another with its notice, sound and one step of undo, the search of the
// current view and the list layout.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { createContext, useCallback, useContext, useMemo, useRef, useState, useSyncExternalStore, type ReactNode } from "react";
import { useLocation } from "react-router";
import { askNotificationPermission } from "../pages/services/reminder-notifications";
import { useOnline } from "../pages/services/connectivity-watcher";
import { viewOfPath } from "../ui/layout/view-paths";
import { useUiSound } from "../ui/sounds/use-sound-patch";
import type { CollectionSummary } from "./repositories/collection-repository";
import { createLibraryEditor, type LibraryEditor, type LibraryNotice } from "./library-editor";
import type { EditSound } from "./library-edits";
import {
  normalizeGridPreferences,
  readLibraryLayout,
  writeLibraryLayout,
  type GridPreferences,
  type LibraryLayout,
  type LibraryLayoutSettings,
} from "./library-layout";
import type { LibraryService } from "./library-service";
import { EMPTY_OVERVIEW, type LibraryOverview } from "./search/library-counts";
import { placeForView } from "./search/library-query";
import { errorMessage, useLibrarySearch, type LibrarySearch } from "./search/library-search-state";
import type { SearchEmbedder } from "./search/meaning-search";

export type LibraryCondition = "error" | "loading" | "ready";

export { CHANGES_NOT_SAVED_TITLE, LIBRARY_QUERY_GROUPS, refreshLibraryQueries } from "./library-editor";
export type { LibraryEditOperations, LibraryNotice } from "./library-editor";

export interface LibraryState extends Omit<LibraryEditor, "state" | "subscribe"> {
  services: LibraryService | null;
  collections: CollectionSummary[];
  overview: LibraryOverview;
  isLoading: boolean;
  // The opening's message, else the collections', else the overview's.
  error: string | null;
  retryLoading(): void;
  notice: LibraryNotice | null;
  clearNotice(): void;
  reportError(description: string, title: string): void;
  canUndo: boolean;
  undo(): Promise<boolean>;
  savedAt: number;
  isSaving: boolean;
}

export type CollectionEditorTarget = null | "new" | CollectionSummary;

export interface LibraryContextValue {
  library: LibraryState;
  collectionEditor: CollectionEditorTarget;
  editCollection(target: CollectionEditorTarget): void;
  search: LibrarySearch;
  view: string;
  layout: LibraryLayout;
  setLayout(layout: LibraryLayout): void;
  gridPreferences: GridPreferences;
  setGridPreferences(preferences: GridPreferences): void;
  // From a view key to its saved scroll position, for the life of the page.
  viewportState: Map<string, number>;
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

export interface LibraryProviderProps {
  // How the library is opened: the page's one library, or a test's own.
  open: () => Promise<LibraryService>;
  // Plays a user-interface sound; the page's sound player unless a test gives another.
  playSound?: (sound: EditSound) => void;
  // Asks for notification permission after a reminder is set, when it is not granted yet.
  askPermission?: () => Promise<void>;
  // The page's AI service for meaning search; none leaves search to words.
  ai?: SearchEmbedder | null;
  now?: () => Date;
  children: ReactNode;
}

export function LibraryProvider({
  open,
  playSound,
  askPermission = askNotificationPermission,
  ai = null,
  now = () => new Date(),
  children,
}: LibraryProviderProps) {
  const client = useQueryClient();
  const pagePlayer = useUiSound();
  const play = playSound ?? pagePlayer;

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

  const location = useLocation();
  const view = viewOfPath(location.pathname);
  const place = useMemo(() => placeForView(view), [view]);
  const online = useOnline();
  const search = useLibrarySearch({ services, place, online, ai, now });

  const [settings, setSettings] = useState<LibraryLayoutSettings>(() => readLibraryLayout());
  const changeSettings = useCallback((next: LibraryLayoutSettings) => {
    setSettings(next);
    writeLibraryLayout(next);
  }, []);
  const viewportState = useRef(new Map<string, number>()).current;
  const [collectionEditor, editCollection] = useState<CollectionEditorTarget>(null);

  // What the queued edits read when they run, not when they were made.
  const latest = useRef({ services, collections: collections.data ?? noCollections, play, askPermission, now });
  latest.current = { services, collections: collections.data ?? noCollections, play, askPermission, now };
  const [editor] = useState(() =>
    createLibraryEditor({
      client,
      services: () => latest.current.services,
      collections: () => latest.current.collections,
      play: (sound) => latest.current.play(sound),
      askPermission: () => latest.current.askPermission(),
      now: () => latest.current.now(),
    }),
  );
  const edits = useSyncExternalStore(editor.subscribe, editor.state, editor.state);

  const error = errorMessage(opening.error) ?? errorMessage(collections.error) ?? errorMessage(overview.error);
  const isLoading = opening.isPending || (services !== null && collections.isPending);
  const openingFailed = opening.isError;
  const { refetch: reopen } = opening;
  const { refetch: reloadCollections } = collections;
  const { refetch: reloadOverview } = overview;

  const library = useMemo<LibraryState>(
    () => ({
      ...editor,
      services,
      collections: collections.data ?? noCollections,
      overview: overview.data ?? EMPTY_OVERVIEW,
      isLoading,
      error,
      retryLoading() {
        if (openingFailed) void reopen();
        else {
          void reloadCollections();
          void reloadOverview();
        }
      },
      notice: edits.notice,
      canUndo: edits.canUndo,
      savedAt: edits.savedAt,
      isSaving: edits.isSaving,
    }),
    [editor, edits, services, collections.data, overview.data, isLoading, error, openingFailed, reopen, reloadCollections, reloadOverview],
  );

  const condition: LibraryCondition =
    error || search.error ? "error" : isLoading || search.isLoading ? "loading" : "ready";

  const value = useMemo<LibraryContextValue>(
    () => ({
      library,
      collectionEditor,
      editCollection,
      search,
      view,
      layout: settings.view,
      setLayout: (layout) => changeSettings({ ...settings, view: layout }),
      gridPreferences: settings.grid,
      setGridPreferences: (grid) => changeSettings({ ...settings, grid: normalizeGridPreferences(grid) }),
      viewportState,
      condition,
    }),
    [library, collectionEditor, search, view, settings, changeSettings, viewportState, condition],
  );

  return <LibraryContext.Provider value={value}>{children}</LibraryContext.Provider>;
}
