// The list layout of the library views, stored under "quarn.library.layout": grid or list, and
// the grid's cards per row and gap.
export type LibraryLayout = "grid" | "list";

export interface GridPreferences {
  cardsPerRow: number;
  gap: number;
}

export interface LibraryLayoutSettings {
  view: LibraryLayout;
  grid: GridPreferences;
}

export const LIBRARY_LAYOUT_KEY = "quarn.library.layout";

export const GRID_SPACINGS = [
  { label: "Tight", gap: 12 },
  { label: "Normal", gap: 20 },
  { label: "Roomy", gap: 32 },
] as const;

export const DEFAULT_LIBRARY_LAYOUT: LibraryLayoutSettings = { view: "grid", grid: { cardsPerRow: 3, gap: 20 } };

function cardsPerRowOf(value: unknown): number {
  if (typeof value !== "number" || !Number.isFinite(value)) return DEFAULT_LIBRARY_LAYOUT.grid.cardsPerRow;
  return Math.min(5, Math.max(2, Math.round(value)));
}

// The nearest spacing; on a tie the earlier one.
function gapOf(value: unknown): number {
  if (typeof value !== "number" || !Number.isFinite(value)) return DEFAULT_LIBRARY_LAYOUT.grid.gap;
  let best: number = GRID_SPACINGS[0].gap;
  for (const { gap } of GRID_SPACINGS) if (Math.abs(gap - value) < Math.abs(best - value)) best = gap;
  return best;
}

export function normalizeGridPreferences(grid: unknown): GridPreferences {
  const fields = typeof grid === "object" && grid !== null ? (grid as Record<string, unknown>) : {};
  return { cardsPerRow: cardsPerRowOf(fields.cardsPerRow), gap: gapOf(fields.gap) };
}

export function parseLibraryLayout(text: string | null): LibraryLayoutSettings {
  if (text === null) return DEFAULT_LIBRARY_LAYOUT;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return DEFAULT_LIBRARY_LAYOUT;
  }
  const fields = typeof value === "object" && value !== null ? (value as Record<string, unknown>) : {};
  return { view: fields.view === "list" ? "list" : "grid", grid: normalizeGridPreferences(fields.grid) };
}

export function readLibraryLayout(storage: Pick<Storage, "getItem"> | undefined = globalThis.localStorage): LibraryLayoutSettings {
  try {
    return parseLibraryLayout(storage?.getItem(LIBRARY_LAYOUT_KEY) ?? null);
  } catch {
    return DEFAULT_LIBRARY_LAYOUT;
  }
}

// A failed write is ignored.
export function writeLibraryLayout(
  settings: LibraryLayoutSettings,
  storage: Pick<Storage, "setItem"> | undefined = globalThis.localStorage,
): void {
  try {
    storage?.setItem(LIBRARY_LAYOUT_KEY, JSON.stringify(settings));
  } catch {
    // Storage full or refused: the layout still applies to this page.
  }
}
