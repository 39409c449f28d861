// A quote's tint, its credited text and the links that share it.
import { seededRandom } from "./seeded-random";
import { DISPLAY_SERVICE_HOSTS } from "./service-hosts";

export const QUOTE_COLOURS = ["ochre", "rose", "sage", "sea", "slate", "lilac"] as const;
export type QuoteColour = (typeof QUOTE_COLOURS)[number];

export interface DisplayQuote {
  text: string;
  by?: string;
  work?: string;
}

export function quoteColour(quote: DisplayQuote): QuoteColour {
  const seed = (quote.by ?? quote.text).trim().toLowerCase();
  return QUOTE_COLOURS[Math.floor(seededRandom(seed)() * 6)] ?? "sage";
}

export function quoteCredit(quote: DisplayQuote): string {
  const credit = [quote.by, quote.work].filter((part) => part).join(", ");
  return credit ? `“${quote.text}”\n— ${credit}` : `“${quote.text}”`;
}

export type QuoteShareSite = "x" | "linkedin" | "reddit";

export function quoteShareLink(site: QuoteShareSite | string, text: string): string {
  const { xShare, linkedinShare, redditShare } = DISPLAY_SERVICE_HOSTS;
  if (site === "x") return `https://${xShare}/intent/post?text=${encodeURIComponent(text)}`;
  if (site === "linkedin") return `https://${linkedinShare}/feed/?shareActive=true&text=${encodeURIComponent(text)}`;
  return `https://${redditShare}/submit?type=IMAGE&title=${encodeURIComponent(text.replace(/\s+/g, " "))}`;
}
