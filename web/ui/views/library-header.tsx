// The header of a library view: the title and count, or the open search field with its pills;
// the "Import bookmarks" button in the X bookmarks view; the view's description.
import * as Popover from "@radix-ui/react-popover";
import { useEffect, useRef } from "react";
import { LIBRARY_COLOUR_PRESETS } from "../../library/record/colours";
import type { DateScale } from "../../library/search/date-pill";
import { customColourPill, datePillRangeLabel, presetColourPill, type FilterPill } from "../../library/search/filter-pills";
import type { LibrarySearch } from "../../library/search/library-search-state";
import { cn } from "../kit/class-names";
import { Icon, icons } from "../kit/icons";
import { KindIcon } from "../cards/card-support";
import type { SavedColour } from "./collection-settings";
import { searchStatusText } from "./view-rules";

function pillLabel(pill: FilterPill): string {
  return pill.narrowBy === "date" ? `Remove ${pill.label} filter, saved ${datePillRangeLabel(pill)}` : `Remove ${pill.label} filter`;
}

// The date pill's gradient by its scale; a range has no colours of its own and takes the year's.
export const DATE_PILL_GRADIENTS: Record<DateScale, string> = {
  day: "from-search-day-start via-search-day-middle to-search-day-end",
  week: "from-search-week-start via-search-week-middle to-search-week-end",
  month: "from-search-month-start via-search-month-middle to-search-month-end",
  year: "from-search-year-start via-search-year-middle to-search-year-end",
  range: "from-search-year-start via-search-year-middle to-search-year-end",
};

export function PillChip({ pill, onRemove }: { pill: FilterPill; onRemove(): void }) {
  return (
    <button
      type="button"
      data-filter-pill={pill.id}
      aria-label={pillLabel(pill)}
      title={pill.narrowBy === "date" ? `Saved ${datePillRangeLabel(pill)}` : `Remove ${pill.label}`}
      className={cn(
        "flex h-7 shrink-0 animate-in fade-in-0 zoom-in-[0.94] duration-150 motion-reduce:animate-none items-center gap-1.5 rounded-full px-2.5 text-[12.5px] font-medium text-ink",
        pill.narrowBy === "date" ? cn("date-pill-glow bg-gradient-to-r text-search-date-ink", DATE_PILL_GRADIENTS[pill.scale]) : "bg-ink/8",
      )}
      onClick={onRemove}
      onKeyDown={(event) => {
        if (event.key === "Backspace" || event.key === "Delete") onRemove();
      }}
    >
      {pill.narrowBy === "kind" ? <KindIcon kind={pill.itemKind} size={13} /> : null}
      {pill.narrowBy === "colour" ? <span className="size-3 rounded-full ring-1 ring-ink/15" style={{ background: pill.colour.hex }} /> : null}
      {pill.narrowBy === "date" ? <Icon icon={icons.calendar} size={13} /> : null}
      {pill.label}
      <Icon icon={icons.close} size={12} className="opacity-60" />
    </button>
  );
}

export interface ColourPickerProps {
  pills: readonly FilterPill[];
  saved: readonly SavedColour[];
  onTogglePill(pill: FilterPill): void;
  onSaveColour(hex: string): void;
  onRemoveSaved(colour: SavedColour): void;
}

// The swatches of the preset and saved colours, then the "Add custom colour" well, or in the
// filters panel an "Add colour" entry that opens the colour picker.
export function ColourGrid({ pills, saved, onTogglePill, onSaveColour, onRemoveSaved, addEntry = false }: ColourPickerProps & { addEntry?: boolean }) {
  const active = new Set(pills.map((pill) => pill.id));
  return (
    <div className="grid grid-cols-5 gap-2">
      {LIBRARY_COLOUR_PRESETS.map((preset) => {
        const pill = presetColourPill(preset.id);
        return (
          <button
            key={preset.id}
            type="button"
            aria-label={preset.label}
            aria-pressed={active.has(pill.id)}
            className={cn("size-7 rounded-full ring-1 ring-ink/15", active.has(pill.id) && "ring-2 ring-ink")}
            style={{ background: preset.hex }}
            onClick={() => onTogglePill(pill)}
          />
        );
      })}
      {saved.map((colour) => {
        const pill = customColourPill(colour.hex, colour.label);
        return (
          <span key={colour.hex} className="group relative">
            <button
              type="button"
              aria-label={colour.label}
              aria-pressed={pill ? active.has(pill.id) : false}
              className={cn("size-7 rounded-full ring-1 ring-ink/15", pill && active.has(pill.id) && "ring-2 ring-ink")}
              style={{ background: colour.hex }}
              onClick={() => pill && onTogglePill(pill)}
            />
            <button
              type="button"
              aria-label={`Remove saved colour ${colour.label}`}
              className="absolute -right-1 -top-1 hidden size-4 items-center justify-center rounded-full bg-canvas text-ink shadow group-hover:flex"
              onClick={() => onRemoveSaved(colour)}
            >
              <Icon icon={icons.close} size={9} />
            </button>
          </span>
        );
      })}
      {addEntry ? (
        <Popover.Root>
          <Popover.Trigger asChild>
            <button type="button" aria-label="Add colour" className="flex size-7 items-center justify-center rounded-full border border-dashed border-ink/30 text-ink/65 hover:bg-ink/8">
              <Icon icon={icons.add} size={13} />
            </button>
          </Popover.Trigger>
          <Popover.Portal>
            <Popover.Content data-colour-picker sideOffset={8} align="center" className="liquid-glass z-50 w-[204px] rounded-2xl p-3 text-ink shadow-xl">
              <ColourGrid pills={pills} saved={saved} onTogglePill={onTogglePill} onSaveColour={onSaveColour} onRemoveSaved={onRemoveSaved} />
            </Popover.Content>
          </Popover.Portal>
        </Popover.Root>
      ) : (
        <label className="relative flex size-7 cursor-pointer items-center justify-center rounded-full border border-dashed border-ink/30 text-ink/65" aria-label="Add custom colour">
          <Icon icon={icons.add} size={13} />
          <input type="color" defaultValue="#5e86c7" className="absolute inset-0 cursor-pointer opacity-0" onChange={(event) => onSaveColour(event.target.value)} />
        </label>
      )}
    </div>
  );
}

export interface LibraryHeaderProps {
  view: string;
  title: string;
  countText: string;
  description: string;
  search: LibrarySearch;
  resultCount: number;
  colours: ColourPickerProps;
  // While an item page lies over the view the header is inert and cannot take the focus.
  itemPageOpen?: boolean;
  onImportBookmarks(): void;
  onCommitCollectionsSearch(): void;
}

export function LibraryHeader({ view, title, countText, description, search, resultCount, colours, itemPageOpen = false, onImportBookmarks, onCommitCollectionsSearch }: LibraryHeaderProps) {
  const input = useRef<HTMLInputElement>(null);
  const scope = view === "x-bookmarks" ? "your X bookmarks" : "your library";
  const { open, isFiltering, setOpen } = search;
  useEffect(() => {
    if (isFiltering && !open) setOpen(true);
  }, [isFiltering, open, setOpen]);
  // Opening from an item page returns to the view first: the input takes the focus once the
  // view is no longer inert.
  useEffect(() => {
    if (open && !itemPageOpen) input.current?.focus();
  }, [open, itemPageOpen]);
  return (
    <header data-library-header className="px-7 pb-4 pt-5">
      <div className="relative flex h-10 items-center gap-3">
        {open ? (
            <div
              data-search-field
              className="search-field-wipe relative flex h-10 min-w-0 flex-1 items-center gap-1.5 rounded-full bg-ink/6 px-3"
              onClick={() => input.current?.focus()}
            >
              <Icon icon={icons.search} size={15} className="shrink-0 text-ink/65" />
              {search.pills.map((pill) => (
                <PillChip key={pill.id} pill={pill} onRemove={() => search.removePill(pill.id)} />
              ))}
              <input
                ref={input}
                value={search.words}
                aria-label={`Search ${scope}`}
                placeholder={search.pills.length > 0 ? "Search within…" : `Search ${scope}…`}
                className="h-full min-w-[120px] flex-1 bg-transparent text-[14px] text-ink outline-none placeholder:text-ink/40"
                onChange={(event) => search.setWords(event.target.value)}
                onKeyDown={(event) => {
                  if (event.key === "Enter" && !event.nativeEvent.isComposing) {
                    event.preventDefault();
                    if (view === "collections") onCommitCollectionsSearch();
                    else search.commitWords();
                  } else if ((event.key === "Backspace" || event.key === "Delete") && search.words === "" && search.pills.length > 0) {
                    event.preventDefault();
                    search.removeLastPill();
                  } else if (event.key === "Escape") {
                    event.preventDefault();
                    search.clear();
                  }
                }}
              />
              {view !== "collections" ? (
                <Popover.Root>
                  <Popover.Trigger asChild>
                    <button type="button" aria-label="Add a colour filter" className="flex h-7 items-center gap-1 rounded-full px-2 text-[12.5px] text-ink/70 hover:bg-ink/8">
                      <Icon icon={icons.palette} size={14} /> Colour
                    </button>
                  </Popover.Trigger>
                  <Popover.Portal>
                    <Popover.Content sideOffset={8} align="end" className="liquid-glass z-50 w-[204px] rounded-2xl p-3 text-ink shadow-xl">
                      <ColourGrid {...colours} />
                    </Popover.Content>
                  </Popover.Portal>
                </Popover.Root>
              ) : null}
              {search.isSearchingSemantically ? (
                <span role="status" aria-label="Searching by meaning" className="absolute inset-x-4 -bottom-1 h-[2px] overflow-hidden rounded-full">
                  <span className="block h-full w-1/3 animate-[search-ranking-sweep_1.2s_ease-in-out_infinite] bg-summary-blue" />
                </span>
              ) : null}
              <span role="status" className="sr-only">
                {searchStatusText(resultCount)}
              </span>
            </div>
          ) : (
            <div className="flex min-w-0 flex-1 animate-in fade-in-0 items-baseline gap-2.5 duration-200 motion-reduce:animate-none">
              <h1 className="truncate font-desktop-heading text-[21px] font-semibold text-ink">{title}</h1>
              <span data-view-count className="text-[15px] tabular-nums text-ink/65">
                {countText}
              </span>
            </div>
          )}
        {view === "x-bookmarks" ? (
          <button type="button" className="h-8 shrink-0 rounded-full bg-ink/8 px-3 text-[13px] font-medium text-ink hover:bg-ink/12" onClick={onImportBookmarks}>
            Import bookmarks
          </button>
        ) : null}
      </div>
      {description ? <p className="mt-1 text-[13px] text-ink/65">{description}</p> : null}
    </header>
  );
}
