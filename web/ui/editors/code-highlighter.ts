// The page's one syntax highlighter: loaded on first use, each theme and grammar added when
// something first needs it.
import type { BundledLanguage, Highlighter } from "shiki";
import { resolveCodeTheme, type CodeThemeId } from "./code-themes";

let highlighter: Promise<Highlighter> | null = null;

/**
 * A highlighter with no theme or grammar loaded yet. Grammars run on the Oniguruma engine: the
 * JavaScript regex engine's translated patterns miss in WebKit (a TypeScript line comment read as
 * two operators there).
 */
export async function createCodeHighlighter(): Promise<Highlighter> {
  const { createHighlighter } = await import("shiki");
  try {
    const { createOnigurumaEngine } = await import("shiki/engine/oniguruma");
    return await createHighlighter({ themes: [], langs: [], engine: createOnigurumaEngine(import("shiki/wasm")) });
  } catch (error) {
    // Where the engine's module cannot be read (no streams to unpack it), the JavaScript one serves.
    console.warn("⚠️ The Oniguruma engine couldn't load; code is coloured with the JavaScript regex engine.", error);
    const { createJavaScriptRegexEngine } = await import("shiki/engine/javascript");
    return createHighlighter({ themes: [], langs: [], engine: createJavaScriptRegexEngine() });
  }
}

export function sharedHighlighter(): Promise<Highlighter> {
  if (!highlighter) {
    highlighter = createCodeHighlighter();
    highlighter.catch(() => (highlighter = null));
  }
  return highlighter;
}

let languageNames: Promise<Set<string>> | null = null;

/** The highlighter's own language ids and aliases. */
export function highlighterLanguages(): Promise<Set<string>> {
  languageNames ??= import("shiki").then(({ bundledLanguages }) => new Set(Object.keys(bundledLanguages)));
  languageNames.catch(() => (languageNames = null));
  return languageNames;
}

/** The highlighter with the theme and the grammar loaded. */
export async function highlighterWith(
  theme: string | null | undefined,
  language?: string,
  instance: Promise<Highlighter> = sharedHighlighter(),
): Promise<{ highlighter: Highlighter; theme: CodeThemeId }> {
  const shared = await instance;
  const resolved = resolveCodeTheme(theme);
  if (!shared.getLoadedThemes().includes(resolved)) {
    const { bundledThemes } = await import("shiki");
    await shared.loadTheme(bundledThemes[resolved]);
  }
  if (language && !shared.getLoadedLanguages().includes(language)) await shared.loadLanguage(language as BundledLanguage);
  return { highlighter: shared, theme: resolved };
}
