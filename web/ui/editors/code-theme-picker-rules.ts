// Which themes the picker lists: the chosen tone's while the search is empty, else every theme whose
// name holds the search text.
import type { CodeThemeInfo, CodeThemeTone } from "./code-themes";
import { resolveCodeTheme } from "./code-themes";

export function pickerThemes(themes: readonly CodeThemeInfo[], search: string, tone: CodeThemeTone): CodeThemeInfo[] {
  const text = search.trim().toLowerCase();
  if (text === "") return themes.filter((theme) => theme.tone === tone);
  return themes.filter((theme) => theme.displayName.toLowerCase().includes(text));
}

/** The tone the switch shows on opening: the current theme's, "dark" for an unknown id. */
export function openingTone(themes: readonly CodeThemeInfo[], current: string | null | undefined): CodeThemeTone {
  const known = themes.find((theme) => theme.id === current);
  return known?.tone ?? "dark";
}

export function themeButtonLabel(themes: readonly CodeThemeInfo[], current: string | null | undefined): string {
  const resolved = resolveCodeTheme(current);
  return `Code theme, ${themes.find((theme) => theme.id === resolved)?.displayName ?? resolved}`;
}
