// Shiki's grammars and themes inside the code editor. The editor keeps a highlighter of its own, so
// that read-only colouring elsewhere on the page never changes the theme its tokens are read with.
import { textmateThemeToMonacoTheme } from "@shikijs/monaco";
import { EncodedTokenMetadata, INITIAL } from "@shikijs/vscode-textmate";
import type { Highlighter } from "shiki";
import { createCodeHighlighter, highlighterLanguages, highlighterWith } from "./code-highlighter";
import type { Monaco } from "./code-editor-engine";
import { resolveCodeTheme } from "./code-themes";
import { TOKENIZE_TIME_LIMIT_MS } from "./tokenize-code";

function styleName(bits: number): string {
  const names: string[] = [];
  if (bits & 1) names.push("italic");
  if (bits & 2) names.push("bold");
  if (bits & 4) names.push("underline");
  if (bits & 8) names.push("strikethrough");
  return names.join(" ");
}
function normalColour(colour: string | undefined): string {
  if (!colour) return "";
  let hex = colour.replace(/^#/, "").toLowerCase();
  if (hex.length === 3 || hex.length === 4) hex = [...hex].map((c) => c + c).join("");
  return hex;
}

interface RuleStack {
  ruleStack: unknown;
  clone(): RuleStack;
  equals(other: unknown): boolean;
}

function stackState(ruleStack: unknown): RuleStack {
  const state: RuleStack = {
    ruleStack,
    clone: () => stackState(ruleStack),
    equals: (other) => other === state || (other as RuleStack | null)?.ruleStack === ruleStack,
  };
  return state;
}

export interface MonacoHighlighting {
  /** Loads the theme and defines it in the engine, once per id; gives the resolved id. */
  prepareTheme(id: string | null | undefined): Promise<string>;
  /** Makes a prepared theme the engine's. */
  useTheme(id: string): void;
  /** Both of the above. */
  applyTheme(id: string | null | undefined): Promise<string>;
  /** Colours the engine's language with the highlighter's grammar of that id, when it has one. */
  useGrammar(languageId: string): Promise<void>;
}

export function createMonacoHighlighting(monaco: Monaco): MonacoHighlighting {
  const instance: Promise<Highlighter> = createCodeHighlighter();
  const themes = new Map<string, ReturnType<typeof monacoThemeOf>>();
  let loaded: Highlighter | null = null;
  const grammars = new Set<string>();
  let colourMap: string[] = [];
  let scopeOfStyle = new Map<string, string>();

  function register(highlighter: Highlighter, languageId: string) {
    monaco.languages.setTokensProvider(languageId, {
      getInitialState: () => stackState(INITIAL),
      tokenize(line: string, state: unknown) {
        const previous = state as unknown as RuleStack;
        if (line.length >= 20_000) return { endState: previous, tokens: [{ startIndex: 0, scopes: "" }] };
        const grammar = highlighter.getLanguage(languageId);
        const result = grammar.tokenizeLine2(line, previous.ruleStack as never, TOKENIZE_TIME_LIMIT_MS);
        const tokens: { startIndex: number; scopes: string }[] = [];
        for (let i = 0; i < result.tokens.length; i += 2) {
          const metadata = result.tokens[i + 1];
          const colour = normalColour(colourMap[EncodedTokenMetadata.getForeground(metadata)]);
          tokens.push({ startIndex: result.tokens[i], scopes: (colour && scopeOfStyle.get(`${colour}|${styleName(EncodedTokenMetadata.getFontStyle(metadata))}`)) || "" });
        }
        return { endState: stackState(result.ruleStack) as never, tokens };
      },
    } as never);
  }

  return {
    async prepareTheme(id) {
      const resolved = resolveCodeTheme(id);
      const { highlighter } = await highlighterWith(resolved, undefined, instance);
      if (!themes.has(resolved)) {
        const theme = monacoThemeOf(highlighter, resolved);
        monaco.editor.defineTheme(resolved, theme);
        themes.set(resolved, theme);
      }
      loaded = highlighter;
      return resolved;
    },
    useTheme(id) {
      const resolved = resolveCodeTheme(id);
      const theme = themes.get(resolved);
      if (!theme || !loaded) return;
      colourMap = loaded.setTheme(resolved).colorMap;
      scopeOfStyle = new Map();
      for (const rule of theme.rules) {
        const colour = normalColour(rule.foreground);
        const key = `${colour}|${rule.fontStyle ?? ""}`;
        if (colour && !scopeOfStyle.has(key)) scopeOfStyle.set(key, rule.token);
      }
      monaco.editor.setTheme(resolved);
      // Lines coloured under the previous theme are read again.
      for (const language of grammars) register(loaded, language);
    },
    async applyTheme(id) {
      const resolved = await this.prepareTheme(id);
      this.useTheme(resolved);
      return resolved;
    },
    async useGrammar(languageId) {
      if (grammars.has(languageId) || !(await highlighterLanguages()).has(languageId)) return;
      const { highlighter } = await highlighterWith(undefined, languageId, instance);
      grammars.add(languageId);
      register(highlighter, languageId);
    },
  };
}

function monacoThemeOf(highlighter: Highlighter, id: string) {
  return textmateThemeToMonacoTheme(highlighter.getTheme(id)) as Parameters<Monaco["editor"]["defineTheme"]>[1] & {
    rules: { token: string; foreground?: string; fontStyle?: string }[];
  };
}
