// The sidebar frame of the main window: a column of 248 px (68 px collapsed) with a header, a
// scrolling navigation area and a footer; its items and sections.
import { createContext, type ReactNode, useContext } from "react";
import { cn } from "./class-names";
import { AppTooltip } from "./tooltip";
import { SIDEBAR_TOOLTIP_DELAY_MS } from "./tooltip-provider";

export const SIDEBAR_WIDTH = 248;
export const SIDEBAR_COLLAPSED_WIDTH = 68;

interface SidebarState {
  collapsed: boolean;
  compact: boolean;
}

const SidebarContext = createContext<SidebarState>({ collapsed: false, compact: false });

export function useSidebarState(): SidebarState {
  return useContext(SidebarContext);
}

export interface SidebarProps {
  collapsed?: boolean;
  compact?: boolean;
  header?: ReactNode;
  footer?: ReactNode;
  children?: ReactNode;
  className?: string;
  "aria-label"?: string;
}

export function Sidebar({ collapsed = false, compact = false, header, footer, children, className, ...rest }: SidebarProps) {
  return (
    <SidebarContext.Provider value={{ collapsed, compact }}>
      <aside
        data-collapsed={collapsed}
        style={{ width: collapsed ? SIDEBAR_COLLAPSED_WIDTH : SIDEBAR_WIDTH }}
        className={cn(
          "flex h-full shrink-0 flex-col overflow-hidden",
          "transition-[width] duration-200 ease-[cubic-bezier(0.32,0.72,0,1)] motion-reduce:transition-none",
          className,
        )}
      >
        {header ? <div className="shrink-0">{header}</div> : null}
        <nav
          aria-label={rest["aria-label"] ?? "Sidebar"}
          className="min-h-0 flex-1 overflow-x-hidden overflow-y-auto px-3 [scrollbar-width:none] [&::-webkit-scrollbar]:hidden"
        >
          {children}
        </nav>
        {footer ? <div className="shrink-0">{footer}</div> : null}
      </aside>
    </SidebarContext.Provider>
  );
}

export interface SidebarItemProps {
  label: string;
  visual?: ReactNode;
  count?: number;
  active?: boolean;
  tooltip?: ReactNode;
  /** Show the tooltip also while the sidebar is expanded (by default only while collapsed). */
  alwaysTooltip?: boolean;
  onSelect?: () => void;
  /** A small action shown at the right end on hover, on focus or while its own menu is open. */
  accessory?: ReactNode;
  accessoryOpen?: boolean;
  className?: string;
}

export function SidebarItem({
  label,
  visual,
  count,
  active = false,
  tooltip,
  alwaysTooltip = false,
  onSelect,
  accessory,
  accessoryOpen = false,
  className,
}: SidebarItemProps) {
  const { collapsed, compact } = useSidebarState();
  const showCount = count !== undefined && count > 0;
  const item = (
    <div
      data-active={active}
      data-accessory-open={accessoryOpen}
      className={cn(
        "group/item relative flex items-center",
        compact ? "h-[30px] rounded-[9px]" : "h-9 rounded-[11px]",
        active ? "bg-ink/9 text-ink ring-1 ring-ink/6" : "text-ink/72 hover:text-ink/90",
        className,
      )}
    >
      <button
        type="button"
        aria-current={active ? "page" : undefined}
        aria-label={collapsed ? label : undefined}
        onClick={onSelect}
        className={cn(
          "flex h-full min-w-0 flex-1 items-center gap-2.5 rounded-[inherit] px-2.5 text-left outline-none",
          "focus-visible:ring-2 focus-visible:ring-ink/35",
        )}
      >
        <span
          data-sidebar-visual=""
          className={cn(
            "flex size-[18px] shrink-0 items-center justify-center transition-[translate,opacity] duration-200",
            "motion-reduce:transition-none [&_svg]:size-[18px]",
            active ? "opacity-100" : "opacity-50 group-hover/item:opacity-75",
            collapsed && "translate-x-[5px]",
          )}
        >
          {visual}
        </span>
        <span
          className={cn(
            "min-w-0 flex-1 truncate transition-opacity duration-200 motion-reduce:transition-none",
            compact ? "text-[13px]" : "text-[14px]",
            collapsed && "opacity-0",
          )}
        >
          {label}
        </span>
        {showCount ? (
          <span
            data-sidebar-count=""
            className={cn(
              "shrink-0 text-[12px] tabular-nums opacity-70 transition-opacity duration-200 motion-reduce:transition-none",
              collapsed && "opacity-0",
              accessory &&
                "group-focus-within/item:opacity-0 group-hover/item:opacity-0 group-data-[accessory-open=true]/item:opacity-0",
            )}
          >
            {count}
          </span>
        ) : null}
      </button>
      {accessory && !collapsed ? (
        <span
          data-sidebar-accessory=""
          className={cn(
            "absolute right-1.5 flex items-center opacity-0 transition-opacity",
            "group-focus-within/item:opacity-100 group-hover/item:opacity-100 group-data-[accessory-open=true]/item:opacity-100",
          )}
        >
          {accessory}
        </span>
      ) : null}
    </div>
  );
  if (!collapsed && !alwaysTooltip) return item;
  return (
    <AppTooltip content={tooltip ?? label} side="right" sideOffset={10} delayDuration={SIDEBAR_TOOLTIP_DELAY_MS}>
      {item}
    </AppTooltip>
  );
}

export interface SidebarSectionProps {
  title: string;
  /** Makes the title a button. */
  onTitleClick?: () => void;
  /** A small action shown on hover. */
  action?: ReactNode;
  children?: ReactNode;
  className?: string;
}

export function SidebarSection({ title, onTitleClick, action, children, className }: SidebarSectionProps) {
  const { collapsed } = useSidebarState();
  const titleClasses = "truncate text-[12px] font-semibold text-ink/65";
  return (
    <section aria-label={title} className={cn("group/section mt-5 flex flex-col gap-0.5", className)}>
      <div className="flex h-6 items-center px-2.5">
        {collapsed ? (
          <span data-sidebar-section-line="" className="mx-auto h-px w-4 bg-ink/15" />
        ) : onTitleClick ? (
          <button type="button" onClick={onTitleClick} className={cn(titleClasses, "outline-none hover:text-ink/70 focus-visible:text-ink/70")}>
            {title}
          </button>
        ) : (
          <h4 className={titleClasses}>{title}</h4>
        )}
        {action && !collapsed ? (
          <span className="ml-auto flex opacity-0 transition-opacity group-focus-within/section:opacity-100 group-hover/section:opacity-100">
            {action}
          </span>
        ) : null}
      </div>
      {children}
    </section>
  );
}
