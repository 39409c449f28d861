// Filter pills of a library view: kind, tag, colour and date, and typed text turned into a pill.
import dayjs from "dayjs";
import { LIBRARY_COLOUR_PRESETS } from "../record/colours";
import { isItemKind, itemKindForAlias, itemKindInfo, type ItemKind } from "../record/item-kinds";
import { tagDisplayName, tagKey } from "../record/tags";
import { normaliseHexColour, type ColourFilter } from "../../ui/appearance/colour-filters";
import { parseDateRange, type DateScale } from "./date-pill";

export interface KindPill {
  narrowBy: "kind";
  id: string;
  label: string;
  itemKind: ItemKind;
}

export interface TagPill {
  narrowBy: "tag";
  id: string;
  label: string;
  // The tag key.
  tagName: string;
}

export interface ColourPill {
  narrowBy: "colour";
  id: string;
  label: string;
  colour: ColourFilter;
}

export interface DatePill {
  narrowBy: "date";
  id: string;
  label: string;
  scale: DateScale;
  savedFrom: string;
  savedBefore: string;
}

export type FilterPill = KindPill | TagPill | ColourPill | DatePill;

export function kindPill(kind: ItemKind): KindPill {
  const label = isItemKind(kind) ? itemKindInfo(kind).label : kind;
  return { narrowBy: "kind", id: `kind:${kind}`, label, itemKind: kind };
}

export function tagPill(name: string): TagPill {
  const key = tagKey(name);
  return { narrowBy: "tag", id: `tag:${key}`, label: tagDisplayName(name), tagName: key };
}

export function presetColourPill(presetId: string): ColourPill {
  const preset = LIBRARY_COLOUR_PRESETS.find((entry) => entry.id === presetId);
  if (!preset) throw new Error(`Unknown library colour preset: ${presetId}`);
  return {
    narrowBy: "colour",
    id: `colour:preset:${preset.id}`,
    label: preset.id.charAt(0).toUpperCase() + preset.id.slice(1),
    colour: { kind: "preset", id: preset.id, hex: preset.hex },
  };
}

// Only "#" and six hexadecimal digits make a pill.
export function customColourPill(hex: string, label: string): ColourPill | null {
  const colour = normaliseHexColour(hex);
  if (colour === null) return null;
  return {
    narrowBy: "colour",
    id: `colour:custom:${colour}`,
    label: label.trim() || colour,
    colour: { kind: "custom", hex: colour },
  };
}

export function datePill(text: string, now: Date): DatePill | null {
  const label = collapseSpaces(text);
  const range = parseDateRange(label, now);
  if (!range) return null;
  return { narrowBy: "date", id: `date:${range.savedFrom}:${range.savedBefore}`, label, ...range };
}

function collapseSpaces(text: string): string {
  return text.trim().replace(/\s+/g, " ");
}

export function parseFilterPill(text: string, now: Date): FilterPill | null {
  const typed = collapseSpaces(text);
  if (typed.startsWith("#")) {
    const name = tagDisplayName(typed.slice(1));
    return name === "" ? null : tagPill(name);
  }
  if (typed === "") return null;
  const kind = itemKindForAlias(typed.toLowerCase());
  if (kind) return kindPill(kind);
  return datePill(typed, now) ?? tagPill(typed);
}

// At most one date pill: a new date pill replaces the one present.
export function addFilterPill(pills: readonly FilterPill[], pill: FilterPill): FilterPill[] {
  if (pills.some((present) => present.id === pill.id)) return [...pills];
  const kept = pill.narrowBy === "date" ? pills.filter((present) => present.narrowBy !== "date") : pills;
  return [...kept, pill];
}

export function isSameFilterPill(a: FilterPill, b: FilterPill): boolean {
  if (a.narrowBy === "date" && b.narrowBy === "date") return a.label.toLowerCase() === b.label.toLowerCase();
  return a.id === b.id;
}

const RANGE_DAY_FORMAT = "MMM D, YYYY";

export function datePillRangeLabel(pill: Pick<DatePill, "savedFrom" | "savedBefore">): string {
  const first = dayjs(pill.savedFrom);
  const last = dayjs(new Date(new Date(pill.savedBefore).getTime() - 1));
  if (first.isSame(last, "day")) return first.format(RANGE_DAY_FORMAT);
  return `${first.format(RANGE_DAY_FORMAT)} – ${last.format(RANGE_DAY_FORMAT)}`;
}

// The ready date filters of the filter menu.
export const READY_DATE_PHRASES = ["Today", "Yesterday", "This week", "Last week", "This month", "Last month"] as const;
