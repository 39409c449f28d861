// Syntax colours for code cards: the highlighter loads on first use, each grammar when a card
// needs it; while loading, and for languages it does not know, the code stays plain.
import { useEffect, useState } from "react";
import { highlighterWith } from "../editors/code-highlighter";
import { TOKENIZE_TIME_LIMIT_MS } from "../editors/tokenize-code";

export interface CodeToken {
  content: string;
  color?: string;
}

export const CODE_CARD_THEME = "github-dark";

const tokenCache = new Map<string, CodeToken[][]>();

/** The grammar name for a snippet's language, lower-cased, with a few common names. */
export function grammarName(language: string | undefined): string | undefined {
  const name = language?.trim().toLowerCase();
  if (!name || name === "plain text" || name === "text") return undefined;
  return { "c++": "cpp", "c#": "csharp", "objective-c": "objc", shell: "bash" }[name] ?? name;
}

async function tokensOf(code: string, grammar: string): Promise<CodeToken[][] | null> {
  const key = `${grammar}\n${code}`;
  const cached = tokenCache.get(key);
  if (cached) return cached;
  try {
    const { highlighter: shared } = await highlighterWith(CODE_CARD_THEME, grammar);
    const lines = shared.codeToTokensBase(code, { lang: grammar as never, theme: CODE_CARD_THEME, tokenizeTimeLimit: TOKENIZE_TIME_LIMIT_MS }).map((line) => line.map((token) => ({ content: token.content, color: token.color })));
    if (tokenCache.size > 300) tokenCache.delete(tokenCache.keys().next().value as string);
    tokenCache.set(key, lines);
    return lines;
  } catch {
    return null;
  }
}

/** The coloured tokens of each line of the code, or null while they load or when they can't be had. */
export function useCodeTokens(code: string, language: string | undefined): CodeToken[][] | null {
  const grammar = grammarName(language);
  const [tokens, setTokens] = useState<CodeToken[][] | null>(() => (grammar ? tokenCache.get(`${grammar}\n${code}`) ?? null : null));
  useEffect(() => {
    if (!grammar) {
      setTokens(null);
      return;
    }
    let live = true;
    void tokensOf(code, grammar).then((lines) => live && setTokens(lines));
    return () => {
      live = false;
    };
  }, [code, grammar]);
  return tokens;
}
