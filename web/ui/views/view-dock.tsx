// The floating dock at the bottom centre: the "Filters" and "View" buttons with their panels, or
// the bulk-action toolbar while items are being selected.
import { AnimatePresence, motion } from "motion/react";
import { useEffect, useRef, type ReactNode } from "react";
import { ITEM_KIND_TABLE } from "../../library/record/item-kinds";
import { addFilterPill, datePill, isSameFilterPill, kindPill, READY_DATE_PHRASES, tagPill, type FilterPill } from "../../library/search/filter-pills";
import { GRID_SPACINGS, type GridPreferences, type LibraryLayout } from "../../library/library-layout";
import { cn } from "../kit/class-names";
import { Icon, icons } from "../kit/icons";
import { SegmentedControl } from "../kit/segmented-control";
import { KindIcon } from "../cards/card-support";
import { ColourGrid, type ColourPickerProps } from "./library-header";
import { COLLECTION_LAYOUTS, COLLECTION_ORDERS, type CollectionLayout, type CollectionOrder } from "./collection-settings";

export type DockPanel = "filters" | "view" | null;

const DOCK_BUTTON = "flex h-9 items-center gap-1.5 rounded-full px-3.5 text-[13px] font-medium text-ink transition-colors hover:bg-ink/8 disabled:opacity-40";

function Panel({ width, title, action, children, tailLeft }: { width: number; title: string; action?: ReactNode; children: ReactNode; tailLeft: number }) {
  return (
    <motion.div
      role="dialog"
      aria-label={title}
      data-dock-panel={title}
      className="liquid-glass absolute bottom-[60px] left-1/2 flex flex-col overflow-hidden rounded-3xl text-ink shadow-2xl"
      style={{ width, maxHeight: "min(560px, 70vh)", x: "-50%" }}
      initial={{ opacity: 0, scale: 0.94, y: 6 }}
      animate={{ opacity: 1, scale: 1, y: 0, transition: { type: "spring", stiffness: 460, damping: 34 } }}
      exit={{ opacity: 0, scale: 0.94, y: 6, transition: { duration: 0.12 } }}
    >
      <div className="flex items-center justify-between px-4 pb-1 pt-3.5">
        <h2 className="text-[14px] font-semibold">{title}</h2>
        {action}
      </div>
      <div className="overflow-y-auto px-4 pb-4">{children}</div>
      <span aria-hidden className="absolute -bottom-1.5 size-3 rotate-45 bg-inherit" style={{ left: Math.max(40, Math.min(width - 40, tailLeft)) }} />
    </motion.div>
  );
}

function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="mt-3">
      <h3 className="mb-2 text-[11px] font-semibold uppercase tracking-[0.08em] text-ink/65">{title}</h3>
      {children}
    </section>
  );
}

function Toggle({ on, onClick, children }: { on: boolean; onClick(): void; children: ReactNode }) {
  return (
    <button type="button" aria-pressed={on} onClick={onClick} className={cn("flex h-8 items-center gap-1.5 rounded-full px-2.5 text-[12.5px]", on ? "bg-ink text-canvas" : "bg-ink/6 text-ink hover:bg-ink/10")}>
      {children}
    </button>
  );
}

export interface FiltersPanelProps {
  pills: FilterPill[];
  setPills(pills: FilterPill[]): void;
  tags: readonly { name: string; count: number }[];
  colours: ColourPickerProps;
  now(): Date;
}

export function togglePill(pills: readonly FilterPill[], pill: FilterPill): FilterPill[] {
  const present = pills.some((entry) => isSameFilterPill(entry, pill));
  return present ? pills.filter((entry) => !isSameFilterPill(entry, pill)) : addFilterPill(pills, pill);
}

function FiltersPanel({ pills, setPills, tags, colours, now }: FiltersPanelProps) {
  const has = (pill: FilterPill) => pills.some((entry) => isSameFilterPill(entry, pill));
  return (
    <>
      <Section title="Kind">
        <div className="flex flex-wrap gap-1.5">
          {ITEM_KIND_TABLE.map((info) => {
            const pill = kindPill(info.kind);
            return (
              <Toggle key={info.kind} on={has(pill)} onClick={() => setPills(togglePill(pills, pill))}>
                <KindIcon kind={info.kind} size={13} /> {info.label}
              </Toggle>
            );
          })}
        </div>
      </Section>
      <Section title="Colours">
        <ColourGrid {...colours} addEntry />
      </Section>
      <Section title="Saved">
        <div className="flex flex-wrap gap-1.5">
          {READY_DATE_PHRASES.map((phrase) => {
            const pill = datePill(phrase, now());
            const on = pills.some((entry) => entry.narrowBy === "date" && entry.label.toLowerCase() === phrase.toLowerCase());
            return (
              <Toggle key={phrase} on={on} onClick={() => pill && setPills(togglePill(pills, pill))}>
                {phrase}
              </Toggle>
            );
          })}
        </div>
      </Section>
      {tags.length > 0 ? (
        <Section title="Tags">
          <div className="flex flex-wrap gap-1.5">
            {tags.map((tag) => {
              const pill = tagPill(tag.name);
              return (
                <Toggle key={tag.name} on={has(pill)} onClick={() => setPills(togglePill(pills, pill))}>
                  #{tag.name}
                </Toggle>
              );
            })}
          </div>
        </Section>
      ) : null}
    </>
  );
}

/** The card-size slider runs the other way: its value is 2 + 5 − cardsPerRow. */
export function sliderValue(cardsPerRow: number): number {
  return 7 - cardsPerRow;
}

function CardSizeSlider({ cardsPerRow, onChange }: { cardsPerRow: number; onChange(cardsPerRow: number): void }) {
  const value = sliderValue(cardsPerRow);
  const set = (next: number) => onChange(7 - Math.min(5, Math.max(2, next)));
  return (
    <div className="flex items-center gap-3">
      <div
        role="slider"
        tabIndex={0}
        aria-label="Card size"
        aria-valuemin={2}
        aria-valuemax={5}
        aria-valuenow={value}
        aria-valuetext={`${cardsPerRow} per row`}
        className="relative h-6 flex-1 cursor-pointer outline-none focus-visible:ring-2 focus-visible:ring-ring"
        onKeyDown={(event) => {
          const step = { ArrowRight: 1, ArrowUp: 1, ArrowLeft: -1, ArrowDown: -1 }[event.key];
          if (step !== undefined) set(value + step);
          else if (event.key === "Home") set(2);
          else if (event.key === "End") set(5);
          else return;
          event.preventDefault();
        }}
        onPointerDown={(event) => {
          const box = event.currentTarget.getBoundingClientRect();
          set(2 + Math.round(((event.clientX - box.left) / box.width) * 3));
        }}
      >
        <span className="absolute inset-x-0 top-1/2 h-1 -translate-y-1/2 rounded-full bg-ink/12" />
        {[2, 3, 4, 5].map((step) => (
          <span key={step} className={cn("absolute top-1/2 size-2 -translate-x-1/2 -translate-y-1/2 rounded-full", step <= value ? "bg-ink" : "bg-ink/25")} style={{ left: `${((step - 2) / 3) * 100}%` }} />
        ))}
        <span className="absolute top-1/2 size-4 -translate-x-1/2 -translate-y-1/2 rounded-full bg-ink shadow" style={{ left: `${((value - 2) / 3) * 100}%` }} />
      </div>
    </div>
  );
}

export interface ViewPanelProps {
  layout: LibraryLayout;
  setLayout(layout: LibraryLayout): void;
  grid: GridPreferences;
  setGrid(grid: GridPreferences): void;
  inTrash: boolean;
  onEmptyTrash(): void;
}

function ViewPanel({ layout, setLayout, grid, setGrid, inTrash, onEmptyTrash }: ViewPanelProps) {
  return (
    <>
      <Section title="Layout">
        <SegmentedControl
          label="Layout"
          value={layout}
          onChange={setLayout}
          items={[
            { value: "grid", label: "Grid", icon: icons.grid },
            { value: "list", label: "List", icon: icons.rows },
          ]}
        />
      </Section>
      {layout === "grid" ? (
        <>
          <Section title="Card size">
            <p className="-mt-1 mb-2 text-[12px] text-ink/65">{grid.cardsPerRow} per row</p>
            <CardSizeSlider cardsPerRow={grid.cardsPerRow} onChange={(cardsPerRow) => setGrid({ ...grid, cardsPerRow })} />
          </Section>
          <Section title="Spacing">
            <SegmentedControl
              label="Spacing"
              value={String(grid.gap)}
              onChange={(gap) => setGrid({ ...grid, gap: Number(gap) })}
              items={GRID_SPACINGS.map((spacing) => ({ value: String(spacing.gap), label: spacing.label }))}
            />
          </Section>
        </>
      ) : null}
      {inTrash ? (
        <button type="button" className="mt-4 h-9 w-full rounded-xl bg-destructive/12 text-[13px] font-semibold text-destructive-text" onClick={onEmptyTrash}>
          Empty Trash
        </button>
      ) : null}
    </>
  );
}

export interface BulkAction {
  label: string;
  icon: keyof typeof icons;
  run(): void;
  destructive?: boolean;
}

export interface ViewDockProps {
  view: string;
  panel: DockPanel;
  setPanel(panel: DockPanel): void;
  selecting: boolean;
  selectedCount: number;
  allSelected: boolean;
  onSelectAll(): void;
  onDeselectAll(): void;
  onDoneSelecting(): void;
  actions: BulkAction[];
  filters: FiltersPanelProps;
  viewOptions: ViewPanelProps;
  collectionOptions: { layout: CollectionLayout; order: CollectionOrder; setLayout(layout: CollectionLayout): void; setOrder(order: CollectionOrder): void };
}

export function ViewDock(props: ViewDockProps) {
  const { view, panel, setPanel, selecting } = props;
  const dock = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!panel) return;
    const onPointer = (event: PointerEvent) => {
      // The colour picker opened from the filters panel floats above the page, outside the dock.
      const inPicker = event.target instanceof Element && event.target.closest("[data-colour-picker]");
      if (!dock.current?.contains(event.target as Node) && !inPicker) setPanel(null);
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") setPanel(null);
    };
    window.addEventListener("pointerdown", onPointer, true);
    window.addEventListener("keydown", onKey);
    return () => {
      window.removeEventListener("pointerdown", onPointer, true);
      window.removeEventListener("keydown", onKey);
    };
  }, [panel, setPanel]);
  const pillCount = props.filters.pills.length;
  const toggle = (which: DockPanel) => setPanel(panel === which ? null : which);
  return (
    <div ref={dock} data-view-dock className="pointer-events-none absolute inset-x-0 bottom-5 z-30 flex justify-center">
      <div className="pointer-events-auto relative">
        <AnimatePresence>
          {panel === "filters" && !selecting ? (
            <Panel key="filters" width={320} title="Filters" tailLeft={80} action={pillCount > 0 ? <button type="button" className="text-[12.5px] text-ink/65" onClick={() => props.filters.setPills([])}>Clear all</button> : undefined}>
              <FiltersPanel {...props.filters} />
            </Panel>
          ) : null}
          {panel === "view" && !selecting && view !== "collections" ? (
            <Panel
              key="view"
              width={300}
              title="View"
              tailLeft={220}
              action={
                props.viewOptions.layout !== "grid" || props.viewOptions.grid.cardsPerRow !== 3 || props.viewOptions.grid.gap !== 20 ? (
                  <button
                    type="button"
                    className="text-[12.5px] text-ink/65"
                    onClick={() => {
                      props.viewOptions.setLayout("grid");
                      props.viewOptions.setGrid({ cardsPerRow: 3, gap: 20 });
                    }}
                  >
                    Reset
                  </button>
                ) : undefined
              }
            >
              <ViewPanel {...props.viewOptions} />
            </Panel>
          ) : null}
          {panel === "view" && view === "collections" ? (
            <Panel key="collections" width={340} title="View" tailLeft={170}>
              <Section title="Layout">
                <SegmentedControl label="Layout" value={props.collectionOptions.layout} onChange={props.collectionOptions.setLayout} items={COLLECTION_LAYOUTS.map((entry) => ({ value: entry.value, label: entry.label }))} />
              </Section>
              <Section title="Sort by">
                <SegmentedControl label="Sort by" value={props.collectionOptions.order} onChange={props.collectionOptions.setOrder} items={COLLECTION_ORDERS.map((entry) => ({ value: entry.value, label: entry.label }))} />
              </Section>
            </Panel>
          ) : null}
        </AnimatePresence>
        <div className="liquid-glass flex h-12 items-center gap-1 rounded-full px-1.5 shadow-xl">
            {selecting ? (
              <div key="bulk" className="dock-swap-blur flex items-center gap-1">
                <span data-selected-count className="px-3 text-[13px] font-semibold tabular-nums text-ink">
                  {props.selectedCount > 0 ? `${props.selectedCount.toLocaleString()} selected` : "Select items"}
                </span>
                <button type="button" className={DOCK_BUTTON} onClick={props.allSelected ? props.onDeselectAll : props.onSelectAll}>
                  {props.allSelected ? "Deselect all" : "Select all"}
                </button>
                <span aria-hidden className="mx-1 h-5 w-px bg-ink/15" />
                {props.actions.map((action) => (
                  <button key={action.label} type="button" disabled={props.selectedCount === 0} className={cn(DOCK_BUTTON, action.destructive && "text-destructive-text")} onClick={action.run}>
                    <Icon icon={icons[action.icon]} size={15} /> {action.label}
                  </button>
                ))}
                <button type="button" className={cn(DOCK_BUTTON, "bg-ink text-canvas hover:bg-ink/90")} onClick={props.onDoneSelecting}>
                  Done selecting
                </button>
              </div>
            ) : view === "collections" ? (
              <div key="collections" className="dock-swap flex items-center">
                <button type="button" aria-expanded={panel === "view"} className={DOCK_BUTTON} onClick={() => toggle("view")}>
                  <Icon icon={icons.adjustments} size={15} /> View options
                </button>
              </div>
            ) : (
              <div key="normal" className="dock-swap flex items-center gap-1">
                <button type="button" aria-expanded={panel === "filters"} className={cn(DOCK_BUTTON, (panel === "filters" || pillCount > 0) && "bg-ink/10")} onClick={() => toggle("filters")}>
                  <Icon icon={icons.filter} size={15} /> Filters
                  {pillCount > 0 ? <span className="flex size-5 items-center justify-center rounded-full bg-ink text-[11px] text-canvas">{pillCount}</span> : null}
                </button>
                <button type="button" aria-expanded={panel === "view"} className={cn(DOCK_BUTTON, panel === "view" && "bg-ink/10")} onClick={() => toggle("view")}>
                  <Icon icon={props.viewOptions.layout === "list" ? icons.rows : icons.grid} size={15} /> View
                </button>
              </div>
            )}
        </div>
      </div>
    </div>
  );
}
