// The library page of every library and collection route: the header, the item body (grid,
// list or collection browser) and the dock, with selection, bulk actions and their dialogs.
import { useQuery } from "@tanstack/react-query";
import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore, type MouseEvent } from "react";
import { useNavigate, useOutletContext } from "react-router";
import { useLibraryContext } from "../../library/library-context";
import { openingProgressText, useLibraryOpeningProgress } from "../../library/library-opening-progress";
import type { CollectionSummary } from "../../library/repositories/collection-repository";
import type { LibraryItem } from "../../library/repositories/item-repository";
import { customColourPill } from "../../library/search/filter-pills";
import { shortId } from "../../library/record/short-id";
import { ItemContextMenuContent } from "../actions/item-context-menu";
import { ContextMenu, ContextMenuTrigger } from "../kit/glass-menu";
import { Icon, icons } from "../kit/icons";
import { inspectorOpen } from "../layout/layout-settings";
import { collectionIdOfView, pathOfItem, pathOfView, viewTitle } from "../layout/view-paths";
import type { CaptureMenuState } from "../layout/layout-actions";
import { ItemCard, type CardEnvironment } from "../cards/item-card";
import { ListRow } from "../cards/list-row";
import { itemPictureAddress, itemSourceLink } from "../cards/item-picture";
import { siteIconAddress } from "../site-icons";
import { CollectionBrowserView } from "./collection-browser-view";
import { collectionBrowserSetting, markCollectionUsed, savedColoursSetting, addSavedColour, removeSavedColour, togglePinned } from "./collection-settings";
import { sortCollections, collectionSections } from "./collection-browser";
import { ItemGrid, type ItemGridHandle } from "./item-grid";
import { bodyKeyAction } from "./keyboard-selection";
import { LibraryHeader } from "./library-header";
import { warmUpAddresses, warmUpPictures, warmedPictures, WARM_UP_DELAY_MS } from "./picture-warm-up";
import { useSelection, windowSelection } from "./selection-store";
import { ConfirmationDialog, MoveDialog, type PendingConfirmation } from "./view-dialogs";
import { togglePill, ViewDock, type BulkAction, type DockPanel } from "./view-dock";
import { emptyState, inboxOrder, isAllSelected, LIBRARY_FAILED_STATE, scrollKey, viewCount, viewCountText, viewDescription, type EmptyState } from "./view-rules";

const collectionSettings = collectionBrowserSetting();
const savedColours = savedColoursSetting();

function useSetting<T>(setting: { read(): T; write(value: T): void; subscribe(listener: (value: T) => void): () => void }): [T, (value: T) => void] {
  const value = useSyncExternalStore(
    (listener) => setting.subscribe(() => listener()),
    () => setting.read(),
    () => setting.read(),
  );
  return [value, (next: T) => setting.write(next)];
}

function prefersDark(): boolean {
  return typeof document !== "undefined" && document.documentElement.getAttribute("data-theme") === "dark";
}

export interface LibraryViewsProps {
  /** Whether the library AI is on (indexing orbs); off until the AI settings say so. */
  aiOn?: boolean;
  now?: () => Date;
  /** An item page lies over the view: the view's own keys rest. */
  itemPageOpen?: boolean;
}

export function LibraryViews({ aiOn = false, now = () => new Date(), itemPageOpen = false }: LibraryViewsProps) {
  const context = useLibraryContext();
  const { library, search, view, layout, setLayout, gridPreferences, setGridPreferences, viewportState, condition, editCollection } = context;
  const navigate = useNavigate();
  const captureMenu = useOutletContext<CaptureMenuState | undefined>();
  const selection = useSelection();
  const [selecting, setSelecting] = useState(false);
  const [panel, setPanel] = useState<DockPanel>(null);
  const [moving, setMoving] = useState<string[] | null>(null);
  const [pending, setPending] = useState<PendingConfirmation>(null);
  const [browserSettings, setBrowserSettings] = useSetting(collectionSettings);
  const [colourSettings, setColourSettings] = useSetting(savedColours);
  const grid = useRef<ItemGridHandle>(null);

  const collectionId = collectionIdOfView(view);
  const collection = collectionId ? library.collections.find((entry) => entry.id === collectionId) : undefined;
  const overview = library.overview;
  const facts = useMemo(() => ({ counts: overview.collectionCounts, activity: overview.collectionActivity }), [overview]);
  // In the inbox without words or pills, items whose reminders were shown come first.
  const inboxFirst = view === "inbox" && !search.isFiltering;
  const shownReminders = useQuery({
    queryKey: ["items", "reminders-shown"],
    queryFn: () => library.services!.reminders.shown(),
    enabled: inboxFirst && library.services !== null,
  });
  const items = useMemo(() => {
    if (!inboxFirst || !shownReminders.data?.length) return search.items;
    const inInbox = shownReminders.data.filter((item) => item.status === "active" && item.collectionIds.length === 0);
    return inboxOrder(search.items, inInbox);
  }, [inboxFirst, shownReminders.data, search.items]);
  const ids = useMemo(() => items.map((item) => item.id), [items]);

  // Selection, dialogs and selecting mode reset when the view, the words or the pills change.
  const pillsKey = JSON.stringify(search.pills);
  useEffect(() => {
    windowSelection.clear();
    setSelecting(false);
    setMoving(null);
    setPending(null);
  }, [view, search.settledWords, pillsKey]);
  useEffect(() => setPanel(null), [view]);

  const matchingCollections = useMemo(
    () => collectionSections(sortCollections(library.collections, browserSettings.order, facts), search.words, browserSettings.pinned).flatMap((section) => section.collections),
    [library.collections, browserSettings, facts, search.words],
  );
  const count = viewCount({
    view,
    collectionId: collectionId ?? undefined,
    isFiltering: search.isFiltering,
    overview,
    loaded: items.length,
    hasMore: search.hasMore,
    collectionCount: matchingCollections.length,
  });
  const allSelected = isAllSelected(selection.size, count);

  const finishSelecting = useCallback(() => {
    setSelecting(false);
    windowSelection.clear();
  }, []);

  const openItem = useCallback((id: string) => navigate(pathOfItem(view, id)), [navigate, view]);
  const pressCard = useCallback(
    (id: string, _event: MouseEvent) => {
      if (selecting) {
        windowSelection.toggle(id);
        return;
      }
      windowSelection.select(id);
      inspectorOpen.write(true);
    },
    [selecting],
  );

  // Keys of the item body.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const action = bodyKeyAction(event, { itemPageOpen, selecting, view }, ids, windowSelection.read().ids);
      if (!action) return;
      event.preventDefault();
      if (action.type === "clear") windowSelection.clear();
      else {
        const id = ids[action.index];
        windowSelection.select(id);
        grid.current?.reveal(id);
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [ids, selecting, view, itemPageOpen]);

  // Picture warm-up of the first items.
  const warmList = useMemo(
    () =>
      warmUpAddresses(
        items.slice(0, 80).map((item) => {
          const link = itemSourceLink(item);
          const icon = link ? siteIconAddress(link) : undefined;
          return { picture: itemPictureAddress(item), siteIcon: icon && !icon.builtIn ? icon.src : undefined };
        }),
        warmedPictures(),
      ),
    [items],
  );
  useEffect(() => {
    if (warmList.length === 0) return;
    const timer = setTimeout(() => warmUpPictures(warmList), WARM_UP_DELAY_MS);
    return () => clearTimeout(timer);
  }, [warmList]);

  // Read once per view: a new page of items leaves the rendered cards as they are.
  const environment = useMemo<CardEnvironment>(() => ({ now: now(), aiOn, dark: prefersDark() }), [aiOn, now, view]);
  const selectedSet = selection;
  const renderItem = useCallback(
    (item: LibraryItem) => {
      const selected = selectedSet.has(item.id);
      const state = { inspected: !selecting && selected, selected, dimmed: selecting && selectedSet.size > 0 && !selected, selecting };
      const handlers = { onPress: pressCard, onOpen: openItem, onToggleSelect: (id: string) => windowSelection.toggle(id) };
      const card = layout === "list" ? <ListRow item={item} {...state} {...handlers} /> : <ItemCard item={item} environment={environment} {...state} {...handlers} />;
      if (selecting) return card;
      return (
        <ContextMenu
          onOpenChange={(open) => {
            if (open) {
              windowSelection.select(item.id);
              inspectorOpen.write(true);
            }
          }}
        >
          <ContextMenuTrigger asChild>
            <div>{card}</div>
          </ContextMenuTrigger>
          <ItemContextMenuContent
            item={item}
            onOpen={openItem}
            onSelect={(id) => {
              setSelecting(true);
              windowSelection.select(id);
            }}
          />
        </ContextMenu>
      );
    },
    [selectedSet, selecting, layout, environment, pressCard, openItem],
  );

  const selectedIds = () => [...windowSelection.read().ids];
  const done = (saved: Promise<boolean>) => void saved.then(() => finishSelecting());
  const actions: BulkAction[] =
    view === "trash"
      ? [
          { label: "Restore to library", icon: "restore", run: () => done(library.setStatus(selectedIds(), "active")) },
          { label: "Delete forever", icon: "trash", destructive: true, run: () => setPending({ kind: "delete", ids: selectedIds() }) },
        ]
      : [
          { label: "Move to collection", icon: "folder", run: () => setMoving(selectedIds()) },
          { label: "Index", icon: "sparkles", run: () => done(Promise.all(selectedIds().map((id) => library.indexItem(id))).then(() => true)) },
          { label: "Archive", icon: "archive", run: () => done(library.setStatus(selectedIds(), "archived")) },
          { label: "Move to Trash", icon: "trash", destructive: true, run: () => setPending({ kind: "trash", ids: selectedIds() }) },
        ];

  const colours = {
    pills: search.pills,
    saved: colourSettings.customColours,
    onTogglePill: (pill: Parameters<typeof togglePill>[1]) => search.setPills(togglePill(search.pills, pill)),
    onSaveColour: (hex: string) => {
      setColourSettings({ customColours: addSavedColour(colourSettings.customColours, { hex, label: hex }) });
      const pill = customColourPill(hex, hex);
      if (pill) search.setPills(togglePill(search.pills, pill));
    },
    onRemoveSaved: (colour: { hex: string; label: string }) => {
      setColourSettings({ customColours: removeSavedColour(colourSettings.customColours, colour.hex) });
      search.setPills(search.pills.filter((pill) => !(pill.narrowBy === "colour" && pill.colour.hex.toLowerCase() === colour.hex.toLowerCase())));
    },
  };

  const openCollection = (target: CollectionSummary) => {
    search.clear();
    navigate(pathOfView(`collection:${target.id}`));
  };
  const runEmpty = (state: EmptyState) => {
    if (state.action === "clear-search") search.clear();
    else if (state.action === "all") navigate(pathOfView("all"));
    else if (state.action === "import") navigate("/imports");
    else if (state.action === "capture") captureMenu?.onOpenChange(true);
    else {
      library.retryLoading();
      search.reload();
    }
  };

  const header = (
    <LibraryHeader
      view={view}
      title={viewTitle(view, library.collections)}
      // No count until the library is open; a count taken from the loaded items waits for them.
      countText={library.services === null || (search.isLoading && items.length === 0 && count.count === 0) ? "" : viewCountText(count)}
      description={viewDescription(view, collection)}
      search={search}
      resultCount={view === "collections" ? matchingCollections.length : items.length}
      colours={colours}
      itemPageOpen={itemPageOpen}
      onImportBookmarks={() => navigate("/imports")}
      onCommitCollectionsSearch={() => {
        const first = matchingCollections[0];
        if (first && search.words.trim()) openCollection(first);
      }}
    />
  );

  let body;
  if (condition === "error") {
    body = <EmptyBody state={LIBRARY_FAILED_STATE} detail={library.error ?? search.error ?? undefined} filtering={false} onAction={runEmpty} />;
  } else if (view === "collections") {
    body = (
      <CollectionBrowserView
        services={library.services}
        collections={library.collections}
        facts={facts}
        words={search.words}
        settings={browserSettings}
        now={now()}
        onOpen={openCollection}
        onTogglePin={(id) => setBrowserSettings(togglePinned(browserSettings, id))}
        onEdit={(target) => editCollection(target)}
        onDelete={(target) => void library.deleteCollection(target.id)}
        onCreate={(name) => {
          const made = { id: shortId(), name, description: "", icon: "folder" };
          void library.saveCollection(made).then((saved) => saved && openCollection(made));
        }}
        onNewCollection={() => editCollection("new")}
      />
    );
  } else if (condition === "ready" && items.length === 0 && !search.isLoading) {
    body = <EmptyBody state={emptyState(view, search.isFiltering)} filtering={search.isFiltering} onAction={runEmpty} />;
  } else {
    body = (
      <ItemGrid
        ref={grid}
        items={items}
        layout={layout}
        cardsPerRow={gridPreferences.cardsPerRow}
        gap={gridPreferences.gap}
        scrollKey={scrollKey(view, search.settledWords, search.pills, layout)}
        viewportState={viewportState}
        loading={condition === "loading" || search.isLoading}
        loadingNote={library.services === null && condition === "loading" ? <LibraryOpeningNote /> : undefined}
        canPage={search.hasMore && condition === "ready"}
        isLoadingMore={search.isLoadingMore}
        loadMoreError={search.loadMoreError}
        loadMore={search.loadMore}
        renderItem={renderItem}
        onBackgroundPress={() => windowSelection.clear()}
      />
    );
  }

  return (
    <section data-library-views data-view={view} data-library-condition={condition} data-selecting={selecting || undefined} className="relative flex h-full min-h-0 flex-col">
      {header}
      <div className="relative min-h-0 flex-1">{body}</div>
      <ViewDock
        view={view}
        panel={panel}
        setPanel={setPanel}
        selecting={selecting}
        selectedCount={selection.size}
        allSelected={allSelected}
        onSelectAll={() => void search.listAllItemIds().then((all) => windowSelection.replace(all))}
        onDeselectAll={() => windowSelection.clear()}
        onDoneSelecting={finishSelecting}
        actions={actions}
        filters={{ pills: search.pills, setPills: search.setPills, tags: overview.tags, colours, now }}
        viewOptions={{ layout, setLayout, grid: gridPreferences, setGrid: setGridPreferences, inTrash: view === "trash", onEmptyTrash: () => setPending({ kind: "empty-trash" }) }}
        collectionOptions={{
          layout: browserSettings.layout,
          order: browserSettings.order,
          setLayout: (next) => setBrowserSettings({ ...browserSettings, layout: next }),
          setOrder: (next) => setBrowserSettings({ ...browserSettings, order: next }),
        }}
      />
      <MoveDialog
        count={moving ? moving.length : null}
        collections={library.collections}
        recent={browserSettings.recent}
        counts={facts.counts}
        activity={facts.activity}
        onClose={() => setMoving(null)}
        onMove={(target) => {
          const moved = moving ?? [];
          setMoving(null);
          setBrowserSettings(markCollectionUsed(browserSettings, target.id));
          done(library.moveItems(moved, target));
        }}
      />
      <ConfirmationDialog
        pending={pending}
        onCancel={() => setPending(null)}
        onConfirm={(confirmed) => {
          setPending(null);
          if (confirmed.kind === "trash") done(library.setStatus(confirmed.ids, "trash"));
          else if (confirmed.kind === "delete") done(library.deletePermanently(confirmed.ids));
          else void library.emptyTrash();
        }}
      />
    </section>
  );
}

// While the library opens: what it is doing, with the rebuild's count when the index is rebuilt.
function LibraryOpeningNote() {
  const progress = useLibraryOpeningProgress();
  return (
    <div data-library-opening={progress?.step ?? "opening"} role="status" className="flex flex-col items-center gap-1 px-8 pb-5 pt-2 text-center">
      <p className="text-[15px] font-semibold text-ink/80">Opening your library…</p>
      {progress ? <p className="text-[13px] tabular-nums text-ink/55">{openingProgressText(progress)}</p> : null}
    </div>
  );
}

function EmptyBody({ state, detail, filtering, onAction }: { state: EmptyState; detail?: string; filtering: boolean; onAction(state: EmptyState): void }) {
  return (
    <div data-empty-state className="flex h-full flex-col items-center justify-center gap-2 px-8 pb-24 text-center">
      <Icon icon={filtering ? icons.search : icons.inbox} size={28} className="text-ink/65" />
      <p className="text-[17px] font-semibold text-ink">{state.title}</p>
      <p className="max-w-sm text-[13.5px] text-ink/65">{state.text}</p>
      {detail ? <p className="max-w-sm text-[12px] text-ink/65">{detail}</p> : null}
      <button type="button" className="mt-2 h-9 rounded-full bg-ink px-4 text-[13px] font-semibold text-canvas" onClick={() => onAction(state)}>
        {state.button}
      </button>
    </div>
  );
}
