// The main window's frame: the sidebar column, the main column with the header bar and the
// content region, and the inspector at the right edge; the panel toggles with their keys and
// stored settings; the window-wide services, mounted once.
import { AnimatePresence, motion } from "motion/react";
import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import { Outlet, useLocation, useNavigate } from "react-router";
import { useLibraryContext } from "../../library/library-context";
import { emitTo, invoke } from "../../pages/shell";
import { isMacPlatform } from "../../pages/services/desktop-wording";
import { prefersReducedMotion, subscribeReducedMotion } from "../appearance/reduced-motion";
import { NoticesHost } from "../actions/notices-host";
import { trayTimers, useOptionalCookingOverview } from "../../recipes/recipe-cooking-provider";
import { useTrayBridge } from "../actions/tray-bridge";
import { LibrarySidebar } from "../sidebar/library-sidebar";
import { UpdateBanner } from "../updates/update-banner";
import { ItemInspector } from "../inspector/item-inspector";
import { preloadPdfReader } from "../documents/pdf-reader-loader";
import { HeaderBar } from "./header-bar";
import { bringMainWindowForward, isInspectorPath, newItem, openSettingsWindow, pickCapture, type CaptureMenuPick, type CaptureMenuState, type LayoutActionHost, type LayoutShell } from "./layout-actions";
import {
  INSPECTOR_SLIDE,
  INSPECTOR_WIDTH,
  inspectorOpen as inspectorOpenSetting,
  SIDEBAR_COLLAPSED_WIDTH,
  SIDEBAR_WIDTH,
  sidebarCollapsed as sidebarCollapsedSetting,
  useStoredToggle,
  HEADER_HEIGHT,
} from "./layout-settings";
import { layoutShortcut } from "./layout-shortcuts";
import { useMainWindowServices } from "./main-window-services";
import { sinceLastSyncText } from "../../sync/use-sync-state";
import { useCaptureController } from "../../capture/use-capture-controller";
import { DropOverlay } from "../../capture/drop-paste/drop-overlay";
import { useWindowDropPaste } from "../../capture/drop-paste/use-window-drop-paste";
import type { ListenFn } from "./use-shell-event";
import { collectionIdOfView, DEFAULT_PATH, isLibraryPath, openItemOfPath, pathOfItem, pathOfView, viewOfPath } from "./view-paths";

const pageShell: LayoutShell = {
  invoke: (command, args) => invoke(command, args),
  emitTo: (label, event, payload) => emitTo(label, event, payload),
};

function useReducedMotion(): boolean {
  return useSyncExternalStore(subscribeReducedMotion, prefersReducedMotion, () => false);
}

export interface MainLayoutProps {
  shell?: LayoutShell;
  // How window events are listened to; the window shell's unless a test gives another.
  listenTo?: ListenFn;
  notify?: (reminders: readonly { title: string }[]) => Promise<void>;
}

const PDF_READER_PRELOAD_MS = 1500;

export function MainLayout({ shell = pageShell, listenTo, notify }: MainLayoutProps) {
  const { library, search, view, editCollection, collectionEditor } = useLibraryContext();
  const location = useLocation();
  const navigate = useNavigate();
  const path = location.pathname;
  const pathNow = useRef(path);
  pathNow.current = path;

  // 1. Sidebar state and its key, the inspector's key.
  const [collapsed, , toggleSidebar] = useStoredToggle(sidebarCollapsedSetting);
  const [inspectorSetting, , toggleInspector] = useStoredToggle(inspectorOpenSetting);
  const mac = isMacPlatform();
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const shortcut = layoutShortcut(event, mac);
      if (!shortcut) return;
      event.preventDefault();
      if (shortcut === "toggle-sidebar") toggleSidebar();
      else if (shortcut === "toggle-inspector") toggleInspector();
      else void openSettingsWindow(shell);
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [mac, toggleSidebar, toggleInspector, shell]);

  // 2. The PDF reader's code, loaded ahead of use a while after the first mount.
  useEffect(() => {
    const timer = setTimeout(preloadPdfReader, PDF_READER_PRELOAD_MS);
    return () => clearTimeout(timer);
  }, []);

  const [captureMenuOpen, setCaptureMenuOpen] = useState(false);
  const setSearchOpen = search.setOpen;
  const host = useMemo<LayoutActionHost>(
    () => ({
      shell,
      path: () => pathNow.current,
      navigate: (to, options) => navigate(to, options),
      openSearch: () => setSearchOpen(true),
      openCaptureMenu: () => setCaptureMenuOpen(true),
      capture: null,
      settings: null,
    }),
    [shell, navigate, setSearchOpen],
  );
  const openItemId = openItemOfPath(path);
  const itemCount = library.overview.total + library.overview.xBookmarks;
  const sync = useMainWindowServices({ services: library.services, itemCount, host, openItemId, listenTo, notify });
  const cooking = useOptionalCookingOverview();
  useTrayBridge({ inboxCount: library.overview.inbox, timers: cooking ? trayTimers(cooking.timers) : undefined, syncState: sync.state });
  const syncLine = useMemo(
    () =>
      sync.method === "off"
        ? { state: "off" as const, method: "icloud" as const }
        : { state: sync.state, method: sync.method, problem: sync.problem, sinceLastSync: sinceLastSyncText(sync.lastSyncedAt) },
    [sync.method, sync.state, sync.problem, sync.lastSyncedAt],
  );
  const captureController = useCaptureController({
    services: library.services,
    collections: library.collections,
    overview: library.overview,
    openItem: (itemId) => {
      void bringMainWindowForward(shell).catch((error) => console.error("❌ The main window couldn't be brought forward.", error));
      navigate(pathOfItem(isLibraryPath(pathNow.current) ? viewOfPath(pathNow.current) : "all", itemId));
    },
  });

  // Drops and pastes capture only over the library itself.
  const dropPaste = useWindowDropPaste({
    controller: captureController,
    services: library.services,
    enabled: openItemId === null && !collectionEditor && view !== "x-bookmarks",
    collectionId: collectionIdOfView(view) ?? undefined,
    notify: (problem) => library.reportError(problem.detail ?? "", problem.title),
  });

  const onPick = useCallback(
    (pick: CaptureMenuPick) => {
      setCaptureMenuOpen(false);
      void pickCapture(host, pick);
    },
    [host],
  );
  const captureMenu = useMemo<CaptureMenuState>(
    () => ({ open: captureMenuOpen, onOpenChange: setCaptureMenuOpen, onPick }),
    [captureMenuOpen, onPick],
  );

  // Closing clears the search; opening on an item page first returns to the view.
  const toggleSearch = () => {
    if (search.open) return search.clear();
    if (openItemId !== null) navigate(pathOfView(view));
    search.setOpen(true);
  };

  const libraryPath = isLibraryPath(path);
  const inspectorShown = inspectorSetting && isInspectorPath(path);
  const sidebarWidth = collapsed ? SIDEBAR_COLLAPSED_WIDTH : SIDEBAR_WIDTH;
  const inspectorWidth = inspectorShown ? INSPECTOR_WIDTH : 0;
  const reducedMotion = useReducedMotion();
  const slide = reducedMotion ? { duration: 0 } : INSPECTOR_SLIDE;

  return (
    <div {...dropPaste.rootProps} data-main-layout className="flex h-full w-screen overflow-hidden bg-desktop-canvas text-ink outline-none">
      <div data-region="sidebar-column" className="flex h-full shrink-0 flex-col bg-desktop-sidebar" style={{ width: sidebarWidth }}>
        <div data-window-strip style={{ height: HEADER_HEIGHT }} className="shrink-0" />
        <div data-region="sidebar" className="min-h-0 flex-1">
          <LibrarySidebar collapsed={collapsed} sync={syncLine} updateBanner={<UpdateBanner collapsed={collapsed} />} onOpenSettings={(section) => void openSettingsWindow(shell, section ?? null)} />
        </div>
      </div>
      <div data-region="sidebar-border" className="h-full w-px shrink-0 bg-ink/10" />
      <div data-region="main-column" className="flex h-full min-w-0 flex-1 flex-col">
        <HeaderBar
          sidebarCollapsed={collapsed}
          onToggleSidebar={toggleSidebar}
          toolbar={
            libraryPath
              ? {
                  view,
                  searchOpen: search.open,
                  onToggleSearch: toggleSearch,
                  onNewCollection: () => editCollection("new"),
                  captureMenu,
                  inspectorOpen: inspectorSetting,
                  onToggleInspector: toggleInspector,
                }
              : null
          }
        />
        <div
          data-region="content"
          className="relative min-h-0 flex-1 overflow-hidden"
          style={{ width: `calc(100vw - ${sidebarWidth + inspectorWidth + 1}px)` }}
        >
          <Outlet context={captureMenu} />
        </div>
      </div>
      <div data-region="inspector-spacer" className="h-full shrink-0" style={{ width: inspectorWidth }} />
      <AnimatePresence initial={false}>
        {inspectorShown && (
          <motion.div
            key="inspector"
            data-region="inspector"
            className="fixed top-0 right-0 bottom-0 border-l border-ink/10 bg-desktop-raised"
            style={{ width: INSPECTOR_WIDTH }}
            initial={{ x: "100%" }}
            animate={{ x: 0 }}
            exit={{ x: "100%" }}
            transition={slide}
          >
            <ItemInspector onClose={toggleInspector} onNewItem={() => setCaptureMenuOpen(true)} />
          </motion.div>
        )}
      </AnimatePresence>
      <NoticesHost />
      <DropOverlay dragging={dropPaste.dragging} />
    </div>
  );
}

// Closing the open item returns to the view's path.
export function useCloseOpenItem(): () => void {
  const navigate = useNavigate();
  const { view } = useLibraryContext();
  return useCallback(() => navigate(pathOfView(view)), [navigate, view]);
}

export { DEFAULT_PATH };
