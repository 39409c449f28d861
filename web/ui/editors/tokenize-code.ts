// Colours code for read-only views, refusing long or minified texts.
import { highlighterLanguages, highlighterWith } from "./code-highlighter";

export const TOKENIZE_MAX_CHARACTERS = 64_000;
export const TOKENIZE_MAX_LINE = 2_000;

// A grammar compiles its patterns on first use, which can take a second on a busy machine; the
// highlighter's own half-second limit would leave the rest of such a line uncoloured.
export const TOKENIZE_TIME_LIMIT_MS = 5_000;

export const FONT_ITALIC = 1;
export const FONT_BOLD = 2;
export const FONT_UNDERLINE = 4;

export interface CodeToken {
  content: string;
  color?: string;
  /** Bits: 1 italic, 2 bold, 4 underline. */
  fontStyle: number;
  offset: number;
}

export type TokenizedCode = { tokens: CodeToken[][]; status: "ready" } | { tokens: []; status: "plain" };

const PLAIN: TokenizedCode = { tokens: [], status: "plain" };

export function withinTokenizeLimits(code: string): boolean {
  if (code.length > TOKENIZE_MAX_CHARACTERS) return false;
  return code.split(/\r?\n|\r/).every((line) => line.length <= TOKENIZE_MAX_LINE);
}

export async function tokenizeCode(code: string, language: string | null | undefined, theme: string | null | undefined): Promise<TokenizedCode> {
  const lang = language?.trim().toLowerCase();
  if (!lang || !withinTokenizeLimits(code)) return PLAIN;
  try {
    if (!(await highlighterLanguages()).has(lang)) return PLAIN;
    const { highlighter, theme: resolved } = await highlighterWith(theme, lang);
    const lines = highlighter.codeToTokensBase(code, { lang: lang as never, theme: resolved, tokenizeTimeLimit: TOKENIZE_TIME_LIMIT_MS });
    return {
      status: "ready",
      tokens: lines.map((line) => line.map((token) => ({ content: token.content, color: token.color, fontStyle: Math.max(0, token.fontStyle ?? 0), offset: token.offset }))),
    };
  } catch {
    return PLAIN;
  }
}
