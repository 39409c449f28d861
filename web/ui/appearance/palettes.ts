// The palette families of the two themes, in the order the settings window lists them.

export const LIGHT_PALETTES = [
  { value: "paper", label: "Paper" },
  { value: "porcelain", label: "Porcelain" },
  { value: "snow", label: "Snow" },
  { value: "silver", label: "Silver" },
  { value: "pearl", label: "Pearl" },
  { value: "mist", label: "Mist" },
  { value: "sky", label: "Sky" },
  { value: "ice", label: "Ice" },
  { value: "mint", label: "Mint" },
  { value: "lilac", label: "Lilac" },
  { value: "blush", label: "Blush" },
] as const;

export const DARK_PALETTES = [
  { value: "graphite", label: "Graphite" },
  { value: "obsidian", label: "Obsidian" },
  { value: "charcoal", label: "Charcoal" },
  { value: "slate", label: "Slate" },
  { value: "midnight", label: "Midnight" },
  { value: "dusk", label: "Dusk" },
  { value: "navy", label: "Navy" },
  { value: "ocean", label: "Ocean" },
  { value: "forest", label: "Forest" },
  { value: "plum", label: "Plum" },
  { value: "rosewood", label: "Rosewood" },
] as const;

export type LightPalette = (typeof LIGHT_PALETTES)[number]["value"];
export type DarkPalette = (typeof DARK_PALETTES)[number]["value"];

export const LIGHT_PALETTE_IDS = LIGHT_PALETTES.map((p) => p.value) as [LightPalette, ...LightPalette[]];
export const DARK_PALETTE_IDS = DARK_PALETTES.map((p) => p.value) as [DarkPalette, ...DarkPalette[]];

export const DEFAULT_LIGHT_PALETTE: LightPalette = "paper";
export const DEFAULT_DARK_PALETTE: DarkPalette = "graphite";
