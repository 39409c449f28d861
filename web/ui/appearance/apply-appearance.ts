// Applies the appearance preferences to the page's root element and to the native window.
import {
  appearanceSetting,
  themesSetting,
  type AppearanceMode,
  type Theme,
  type ThemePalettes,
} from "./appearance-settings";
import { applyNativeWindowTheme } from "./native-window-theme";

export const DARK_SCHEME_QUERY = "(prefers-color-scheme: dark)";

/** What applying touches; the page's own root element and media queries unless a test gives others. */
export interface AppearanceTarget {
  root(): HTMLElement | undefined;
  matchMedia(query: string): MediaQueryList | undefined;
}

const pageTarget: AppearanceTarget = {
  root() {
    return typeof document === "undefined" ? undefined : document.documentElement;
  },
  matchMedia(query) {
    return typeof window === "undefined" || typeof window.matchMedia !== "function"
      ? undefined
      : window.matchMedia(query);
  },
};

export function effectiveTheme(mode: AppearanceMode, systemIsDark: boolean): Theme {
  if (mode === "light" || mode === "dark") return mode;
  return systemIsDark ? "dark" : "light";
}

function setThemeAttributes(root: HTMLElement | undefined, theme: Theme, themes: ThemePalettes): void {
  if (!root) return;
  root.setAttribute("data-theme", theme);
  root.setAttribute("data-palette", theme === "dark" ? themes.dark : themes.light);
}

const nothingToUndo = (): void => {};

/** Applies the current preferences once; answers the undo of the system-theme listener it installed. */
export function applyAppearance(target: AppearanceTarget = pageTarget): () => void {
  const mode = appearanceSetting.read();
  const themes = themesSetting.read();
  applyNativeWindowTheme(mode === "system" ? null : mode);

  const query = target.matchMedia(DARK_SCHEME_QUERY);
  const apply = () => setThemeAttributes(target.root(), effectiveTheme(mode, query?.matches ?? false), themes);
  apply();
  if (mode !== "system" || !query) return nothingToUndo;

  query.addEventListener("change", apply);
  return () => query.removeEventListener("change", apply);
}

/** Applies the preferences and re-applies them on every change of either, from this window or another. */
export function startAppearanceSync(target: AppearanceTarget = pageTarget): () => void {
  let undo = applyAppearance(target);
  const reapply = () => {
    undo();
    undo = applyAppearance(target);
  };
  const stopAppearance = appearanceSetting.subscribe(reapply);
  const stopThemes = themesSetting.subscribe(reapply);
  return () => {
    stopAppearance();
    stopThemes();
    undo();
  };
}
