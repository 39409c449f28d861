// The collection browser's settings under "quarn.collections.library" and the saved colours under
// "quarn.library.colours"; each field falls back to its default on its own.
import { z } from "zod";
import { localSetting, type LocalSettingHost } from "../appearance/local-setting";

export const COLLECTION_LAYOUTS = [
  { value: "folders", label: "Folders" },
  { value: "rows", label: "Rows" },
  { value: "tiles", label: "Tiles" },
  { value: "index", label: "Index" },
] as const;
export const COLLECTION_ORDERS = [
  { value: "recent", label: "Recently added to" },
  { value: "name", label: "Name" },
  { value: "size", label: "Most items" },
] as const;

export type CollectionLayout = (typeof COLLECTION_LAYOUTS)[number]["value"];
export type CollectionOrder = (typeof COLLECTION_ORDERS)[number]["value"];

export const RECENT_COLLECTIONS_LIMIT = 12;

export interface CollectionBrowserSettings {
  pinned: string[];
  recent: string[];
  order: CollectionOrder;
  layout: CollectionLayout;
  suggestionsOpen: boolean;
}

export const DEFAULT_COLLECTION_SETTINGS: CollectionBrowserSettings = { pinned: [], recent: [], order: "recent", layout: "folders", suggestionsOpen: true };

const ids = z.array(z.string());
const collectionSettingsSchema = z
  .object({
    pinned: ids.catch([]),
    recent: ids.transform((list) => list.slice(0, RECENT_COLLECTIONS_LIMIT)).catch([]),
    order: z.enum(["recent", "name", "size"]).catch("recent"),
    layout: z.enum(["folders", "rows", "tiles", "index"]).catch("folders"),
    suggestionsOpen: z.boolean().catch(true),
  })
  .catch(DEFAULT_COLLECTION_SETTINGS) as unknown as z.ZodType<CollectionBrowserSettings>;

export function collectionBrowserSetting(host?: LocalSettingHost) {
  return localSetting("quarn.collections.library", collectionSettingsSchema, DEFAULT_COLLECTION_SETTINGS, host);
}

export function markCollectionUsed(settings: CollectionBrowserSettings, id: string): CollectionBrowserSettings {
  return { ...settings, recent: [id, ...settings.recent.filter((entry) => entry !== id)].slice(0, RECENT_COLLECTIONS_LIMIT) };
}

export function togglePinned(settings: CollectionBrowserSettings, id: string): CollectionBrowserSettings {
  const pinned = settings.pinned.includes(id) ? settings.pinned.filter((entry) => entry !== id) : [...settings.pinned, id];
  return { ...settings, pinned };
}

export interface SavedColour {
  hex: string;
  label: string;
}

export const SAVED_COLOURS_LIMIT = 24;

const savedColourSchema = z.object({ hex: z.string().regex(/^#[0-9a-fA-F]{6}$/), label: z.string().max(40) });
const savedColoursSchema = z
  .object({ customColours: z.array(savedColourSchema).max(SAVED_COLOURS_LIMIT).catch([]) })
  .catch({ customColours: [] }) as unknown as z.ZodType<{ customColours: SavedColour[] }>;

export function savedColoursSetting(host?: LocalSettingHost) {
  return localSetting("quarn.library.colours", savedColoursSchema, { customColours: [] }, host);
}

export function addSavedColour(colours: readonly SavedColour[], colour: SavedColour): SavedColour[] {
  const hex = colour.hex.toLowerCase();
  return [colour, ...colours.filter((entry) => entry.hex.toLowerCase() !== hex)].slice(0, SAVED_COLOURS_LIMIT);
}

export function removeSavedColour(colours: readonly SavedColour[], hex: string): SavedColour[] {
  const lower = hex.toLowerCase();
  return colours.filter((entry) => entry.hex.toLowerCase() !== lower);
}
