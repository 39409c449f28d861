// The library's colour filters: sorting a colour into a preset and matching items against filters.
import { converter, differenceCiede2000 } from "culori";
import { LIBRARY_COLOUR_PRESETS, NOTE_PALETTE_COLOURS } from "../../library/record/colours";
import type { ItemRecord } from "../../library/record/item-record";

export type ColourFilter = { kind: "preset"; id: string; hex: string } | { kind: "custom"; hex: string };

const toOklch = converter("oklch");
const ciede2000 = differenceCiede2000(1, 1, 1);

const HEX_COLOUR = /^#[0-9a-f]{6}$/;
const HUE_REACH = 30;
const CUSTOM_MATCH_DISTANCE = 10;

/** The text trimmed and lower-cased when it is "#" and six hex digits, else null. */
export function normaliseHexColour(text: string): string | null {
  const candidate = text.trim().toLowerCase();
  return HEX_COLOUR.test(candidate) ? candidate : null;
}

interface Oklch {
  l: number;
  c: number;
  h: number;
}

function oklchOf(hex: string): Oklch | null {
  const normal = normaliseHexColour(hex);
  const colour = normal === null ? undefined : toOklch(normal);
  if (!colour) return null;
  return { l: colour.l, c: colour.c, h: colour.h ?? 0 };
}

function hueDistance(a: number, b: number): number {
  const difference = Math.abs(a - b) % 360;
  return Math.min(difference, 360 - difference);
}

const HUED_PRESETS = LIBRARY_COLOUR_PRESETS.filter((p) => p.id !== "brown" && p.id !== "neutral").map((p) => ({
  id: p.id,
  hue: (oklchOf(p.hex) as Oklch).h,
}));

function chromaFloor({ l, h }: Oklch): number {
  if (h >= 180 && h < 300) return 0.015;
  return l > 0.88 ? 0.06 : 0.035;
}

// Colour pills test every matching row's colour, and libraries repeat colours: the preset of
// each hex is worked out once.
const classified = new Map<string, string | null>();
const CLASSIFIED_LIMIT = 20_000;

/** The colour preset a hex colour belongs to, or null. */
export function classifyColour(hex: string): string | null {
  const key = hex.toLowerCase();
  const known = classified.get(key);
  if (known !== undefined) return known;
  const preset = classifyUncached(hex);
  if (classified.size >= CLASSIFIED_LIMIT) classified.clear();
  classified.set(key, preset);
  return preset;
}

function classifyUncached(hex: string): string | null {
  const colour = oklchOf(hex);
  if (!colour) return null;
  const { l, c, h } = colour;
  if (l < 0.2) return "neutral";
  if (c < chromaFloor(colour)) return "neutral";
  if (h >= 20 && h < 100 && (l < 0.62 || (c < 0.09 && l < 0.82))) return "brown";

  let best: { id: string; distance: number } | null = null;
  for (const preset of HUED_PRESETS) {
    const distance = hueDistance(h, preset.hue);
    if (!best || distance < best.distance) best = { id: preset.id, distance };
  }
  return best && best.distance <= HUE_REACH ? best.id : null;
}

export function presetColourFilter(id: string): ColourFilter {
  const preset = LIBRARY_COLOUR_PRESETS.find((p) => p.id === id);
  if (!preset) throw new Error(`Unknown library colour preset: ${id}`);
  return { kind: "preset", id: preset.id, hex: preset.hex };
}

export function customColourFilter(text: string): ColourFilter | null {
  const hex = normaliseHexColour(text);
  return hex === null ? null : { kind: "custom", hex };
}

/** A note with a palette shows its palette colour; every other item its dominant colour. */
export function itemColour(item: Pick<ItemRecord, "content" | "appearance">): string | null {
  const content = item.content;
  const text =
    content.kind === "note" && content.note.palette
      ? NOTE_PALETTE_COLOURS[content.note.palette]
      : item.appearance?.dominantColor;
  return typeof text === "string" ? normaliseHexColour(text) : null;
}

export function matchesColourFilter(item: Pick<ItemRecord, "content" | "appearance">, filter: ColourFilter): boolean {
  const colour = itemColour(item);
  if (colour === null) return false;
  if (filter.kind === "preset") return classifyColour(colour) === filter.id;
  const wanted = normaliseHexColour(filter.hex);
  return wanted !== null && ciede2000(colour, wanted) <= CUSTOM_MATCH_DISTANCE;
}
