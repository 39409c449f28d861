// Code themes: the highlighter's themes this program offers, their colours as CSS variables and the
// token colours that theme cards show.
import type { ThemeRegistrationResolved } from "shiki";
import { formatHex, interpolate, parse } from "culori";

export const CODE_THEME_IDS = [
  "andromeeda", "aurora-x", "ayu-dark", "ayu-light", "ayu-mirage", "catppuccin-frappe", "catppuccin-latte",
  "catppuccin-macchiato", "catppuccin-mocha", "dark-plus", "dracula", "dracula-soft", "everforest-dark",
  "everforest-light", "github-dark", "github-dark-default", "github-dark-dimmed", "github-dark-high-contrast",
  "github-light", "github-light-default", "github-light-high-contrast", "gruvbox-dark-hard", "gruvbox-dark-medium",
  "gruvbox-dark-soft", "gruvbox-light-hard", "gruvbox-light-medium", "gruvbox-light-soft", "horizon",
  "horizon-bright", "houston", "kanagawa-dragon", "kanagawa-lotus", "kanagawa-wave", "laserwave", "light-plus",
  "material-theme", "material-theme-darker", "material-theme-lighter", "material-theme-ocean",
  "material-theme-palenight", "min-dark", "min-light", "monokai", "night-owl", "night-owl-light", "nord",
  "one-dark-pro", "one-light", "plastic", "poimandres", "red", "rose-pine", "rose-pine-dawn", "rose-pine-moon",
  "slack-dark", "slack-ochin", "snazzy-light", "solarized-dark", "solarized-light", "synthwave-84", "tokyo-night",
  "vesper", "vitesse-black", "vitesse-dark", "vitesse-light",
] as const;

export type CodeThemeId = (typeof CODE_THEME_IDS)[number];
export type CodeThemeTone = "dark" | "light";

export const DEFAULT_CODE_THEME: CodeThemeId = "github-dark";

const KNOWN = new Set<string>(CODE_THEME_IDS);

export function resolveCodeTheme(id: string | null | undefined): CodeThemeId {
  return id && KNOWN.has(id) ? (id as CodeThemeId) : DEFAULT_CODE_THEME;
}

export interface CodeThemeInfo {
  id: CodeThemeId;
  displayName: string;
  tone: CodeThemeTone;
}

let themeList: Promise<CodeThemeInfo[]> | null = null;

/** The offered themes with their names and tones, in the highlighter's order. */
export function codeThemeList(): Promise<CodeThemeInfo[]> {
  themeList ??= import("shiki").then(({ bundledThemesInfo }) =>
    bundledThemesInfo
      .filter((theme) => KNOWN.has(theme.id))
      .map((theme) => ({ id: theme.id as CodeThemeId, displayName: theme.displayName, tone: theme.type === "light" ? "light" : "dark" })),
  );
  themeList.catch(() => (themeList = null));
  return themeList;
}

const loadedThemes = new Map<CodeThemeId, Promise<ThemeRegistrationResolved>>();

/** The resolved theme's data, loaded once; a load that fails is forgotten so that a later call tries again. */
export function loadCodeTheme(id: string | null | undefined): Promise<ThemeRegistrationResolved> {
  const resolved = resolveCodeTheme(id);
  let loading = loadedThemes.get(resolved);
  if (!loading) {
    loading = import("shiki").then(async ({ bundledThemes, normalizeTheme }) => normalizeTheme((await bundledThemes[resolved]()).default));
    loadedThemes.set(resolved, loading);
    loading.catch(() => loadedThemes.delete(resolved));
  }
  return loading;
}

export interface CodeThemeColors {
  "--color-code-canvas": string;
  "--color-code-header": string;
  "--color-code-ink": string;
  "--color-code-muted": string;
  "--color-code-line": string;
  "--color-code-function": string;
  "color-scheme": CodeThemeTone;
}

export type CodeThemeCardColors = CodeThemeColors & { "--color-code-number": string; "--color-code-added": string };

/** `ink` mixed `share` into `canvas` in sRGB, as hex. */
export function mixColours(ink: string, canvas: string, share: number): string {
  const from = parse(canvas);
  const to = parse(ink);
  if (!from || !to) return ink;
  return formatHex(interpolate([from, to], "rgb")(share)) ?? ink;
}

type ThemeData = Pick<ThemeRegistrationResolved, "fg" | "bg" | "type" | "colors" | "settings">;

export function themeColors(theme: ThemeData): CodeThemeColors {
  const colors = theme.colors ?? {};
  const canvas = colors["editor.background"] ?? theme.bg;
  const ink = colors["editor.foreground"] ?? theme.fg;
  return {
    "--color-code-canvas": canvas,
    "--color-code-header": colors["editorGroupHeader.tabsBackground"] ?? canvas,
    "--color-code-ink": ink,
    "--color-code-muted": colors["descriptionForeground"] ?? ink,
    "--color-code-line": colors["editorWidget.border"] ?? mixColours(ink, canvas, 0.18),
    "--color-code-function": colors["textLink.foreground"] ?? ink,
    "color-scheme": theme.type === "light" ? "light" : "dark",
  };
}

/** The variables of a theme's frame; fails when the theme cannot be loaded. */
export async function codeThemeColors(id: string | null | undefined): Promise<CodeThemeColors> {
  return themeColors(await loadCodeTheme(id));
}

function scopeEntries(scope: string | string[] | undefined): string[] {
  if (scope === undefined) return [];
  return (Array.isArray(scope) ? scope : scope.split(",")).map((entry) => entry.trim()).filter(Boolean);
}

/** The foreground of the first token rule that covers the first of the wanted scopes to find one. */
export function scopeColor(theme: Pick<ThemeData, "settings">, wanted: readonly string[]): string | undefined {
  for (const scope of wanted) {
    for (const rule of theme.settings ?? []) {
      const foreground = rule.settings?.foreground;
      if (!foreground) continue;
      if (scopeEntries(rule.scope).some((entry) => scope === entry || scope.startsWith(`${entry}.`))) return foreground;
    }
  }
  return undefined;
}

export function themeCardColors(theme: ThemeData): CodeThemeCardColors {
  const base = themeColors(theme);
  const ink = base["--color-code-ink"];
  return {
    ...base,
    "--color-code-number": scopeColor(theme, ["storage.type", "keyword.control", "keyword"]) ?? ink,
    "--color-code-added": scopeColor(theme, ["string.quoted", "string"]) ?? ink,
    "--color-code-function": scopeColor(theme, ["entity.name.function", "support.function"]) ?? ink,
    "--color-code-muted": scopeColor(theme, ["comment"]) ?? base["--color-code-muted"],
  };
}
