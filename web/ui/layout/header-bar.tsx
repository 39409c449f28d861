// The header bar over the content: the sidebar toggle, back and forward, and on library paths
// the toolbar with search, new capture or new collection, and the inspector toggle. 44 points
// high; on Linux the window has its own title bar, so the header is no drag area.
import { useEffect, useRef, useState } from "react";
import { useLocation, useNavigate, useNavigationType } from "react-router";
import { Icon, icons, type IconProps } from "../kit/icons";
import { cn } from "../kit/class-names";
import { iconButtonClasses } from "../kit/icon-button";
import { AppTooltip } from "../kit/tooltip";
import { CaptureMenuButton } from "../../capture/capture-menu/capture-menu";
import type { CaptureMenuState } from "./layout-actions";
import { canGoBack, canGoForward, nextHistoryPosition, type HistoryPosition } from "./history-position";
import { HEADER_HEIGHT } from "./layout-settings";
import { shortcutText } from "./layout-shortcuts";

interface HeaderButtonProps {
  label: string;
  shortcut?: string;
  icon: IconProps["icon"];
  pressed?: boolean;
  disabled?: boolean;
  onClick(): void;
}

export const HEADER_TOOLTIP_DELAY_MS = 500;

// 32 points square; the tooltip below reads the label, a space and the shortcut.
function HeaderButton({ label, shortcut, icon, pressed, disabled, onClick }: HeaderButtonProps) {
  return (
    <AppTooltip content={shortcut ? `${label} ${shortcut}` : label} side="bottom" delayDuration={HEADER_TOOLTIP_DELAY_MS} openOnFocus={false}>
      <button
        type="button"
        aria-label={label}
        aria-pressed={pressed}
        aria-keyshortcuts={shortcut}
        disabled={disabled}
        onClick={onClick}
        className={cn(
          iconButtonClasses({ size: "compact" }),
          "rounded-lg border-transparent bg-transparent text-ink/70 hover:bg-ink/5 hover:text-ink",
          pressed && "bg-ink/8 text-ink",
        )}
      >
        <Icon icon={icon} size={18} strokeWidth={1.75} />
      </button>
    </AppTooltip>
  );
}

function historyIndex(): number {
  const state = typeof window === "undefined" ? null : (window.history.state as { idx?: unknown } | null);
  return typeof state?.idx === "number" ? state.idx : 0;
}

function useHistoryPosition(): HistoryPosition {
  const location = useLocation();
  const navigationType = useNavigationType();
  const [position, setPosition] = useState<HistoryPosition>(() => ({ index: historyIndex(), highest: historyIndex() }));
  const first = useRef(true);
  useEffect(() => {
    if (first.current) {
      first.current = false;
      return;
    }
    setPosition((previous) => nextHistoryPosition(previous, historyIndex(), navigationType === "POP"));
  }, [location.key, navigationType]);
  return position;
}

// The toolbar at the right end, on library and collection paths.
export interface HeaderToolbarProps {
  view: string;
  searchOpen: boolean;
  onToggleSearch(): void;
  onNewCollection(): void;
  captureMenu: CaptureMenuState;
  inspectorOpen: boolean;
  onToggleInspector(): void;
}

export interface HeaderBarProps {
  sidebarCollapsed: boolean;
  onToggleSidebar(): void;
  toolbar: HeaderToolbarProps | null;
}

export function HeaderBar(props: HeaderBarProps) {
  const navigate = useNavigate();
  const position = useHistoryPosition();
  return (
    <header
      data-region="header"
      style={{ height: HEADER_HEIGHT }}
      className="flex shrink-0 items-center gap-1 px-2"
    >
      <HeaderButton
        label={props.sidebarCollapsed ? "Show sidebar" : "Hide sidebar"}
        shortcut={shortcutText("\\")}
        icon={icons.sidebar}
        onClick={props.onToggleSidebar}
      />
      <HeaderButton label="Back" icon={icons.chevronLeft} disabled={!canGoBack(position)} onClick={() => navigate(-1)} />
      <HeaderButton label="Forward" icon={icons.chevronRight} disabled={!canGoForward(position)} onClick={() => navigate(1)} />
      <div className="flex-1" />
      {props.toolbar ? <HeaderToolbar {...props.toolbar} /> : null}
    </header>
  );
}

function HeaderToolbar(props: HeaderToolbarProps) {
  const collections = props.view === "collections";
  return (
    <div data-header-toolbar className="flex items-center gap-1">
      <HeaderButton label={props.searchOpen ? "Close search" : "Search"} icon={props.searchOpen ? icons.close : icons.search} onClick={props.onToggleSearch} />
      {collections ? <HeaderButton label="New collection" icon={icons.folderPlus} onClick={props.onNewCollection} /> : null}
      {!collections && props.view !== "x-bookmarks" ? (
        <CaptureMenuButton
          open={props.captureMenu.open}
          onOpenChange={props.captureMenu.onOpenChange}
          onPick={props.captureMenu.onPick}
          tooltipDelay={HEADER_TOOLTIP_DELAY_MS}
        />
      ) : null}
      {!collections ? (
        <>
          <div className="mx-1 h-5 w-px bg-ink/10" />
          <HeaderButton
            label={props.inspectorOpen ? "Hide inspector" : "Show inspector"}
            shortcut={shortcutText("I")}
            icon={icons.sidebarRight}
            pressed={props.inspectorOpen}
            onClick={props.onToggleInspector}
          />
        </>
      ) : null}
    </div>
  );
}
