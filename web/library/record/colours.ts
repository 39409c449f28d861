// Colour tables that belong to items: default colours per kind, note palettes and the library colour presets.
import type { ItemKind } from "./item-kinds";

/** Default `dominantColor` of a new item without a colour of its own. */
export const DEFAULT_ITEM_COLOUR = "#cfc8b9";
export const DEFAULT_CODE_COLOUR = "#171a20";
export const DEFAULT_LINK_COLOUR = "#cfc8b9";
export const DEFAULT_CHECKLIST_COLOUR = "#faf8f3";

const DEFAULT_COLOUR_BY_KIND: Partial<Record<ItemKind, string>> = {
  code: DEFAULT_CODE_COLOUR,
  link: DEFAULT_LINK_COLOUR,
  list: DEFAULT_CHECKLIST_COLOUR,
};

export function defaultDominantColour(kind: ItemKind): string {
  return DEFAULT_COLOUR_BY_KIND[kind] ?? DEFAULT_ITEM_COLOUR;
}

export const NOTE_PALETTES = ["sand", "ochre", "rose", "sage", "sea", "slate", "lilac", "white"] as const;
export type NotePalette = (typeof NOTE_PALETTES)[number];

export const NOTE_PALETTE_COLOURS: Readonly<Record<NotePalette, string>> = {
  sand: "#eadcc6",
  ochre: "#f4d76b",
  sage: "#bde2ad",
  sea: "#9edce0",
  slate: "#b6d2e9",
  lilac: "#d1b9ed",
  white: "#ffffff",
  rose: "#eb5149",
};

/** The palettes the picker offers, in picker order; "rose" is accepted and shown but not offered. */
export const NOTE_PALETTE_PICKER: readonly { value: NotePalette; name: string }[] = [
  { value: "sand", name: "Sand" },
  { value: "ochre", name: "Yellow" },
  { value: "sage", name: "Sage" },
  { value: "sea", name: "Sea" },
  { value: "slate", name: "Slate" },
  { value: "lilac", name: "Lilac" },
  { value: "white", name: "White" },
];

export interface LibraryColourPreset {
  id: string;
  label: string;
  hex: string;
}

/** The colour filters, in order. */
export const LIBRARY_COLOUR_PRESETS: readonly LibraryColourPreset[] = [
  { id: "red", label: "Red", hex: "#e45757" },
  { id: "orange", label: "Orange", hex: "#e8873f" },
  { id: "yellow", label: "Yellow", hex: "#d7af3f" },
  { id: "green", label: "Green", hex: "#5c9c6d" },
  { id: "teal", label: "Teal", hex: "#4f9c9a" },
  { id: "blue", label: "Blue", hex: "#5e86c7" },
  { id: "purple", label: "Purple", hex: "#8972ba" },
  { id: "pink", label: "Pink", hex: "#c87898" },
  { id: "brown", label: "Brown", hex: "#9b7458" },
  { id: "neutral", label: "Neutral", hex: "#8c8c86" },
];
