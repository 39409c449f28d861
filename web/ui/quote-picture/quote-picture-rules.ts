// The quote picture's rules: the text size by length, the papers, the look a picture is made for,
// one rendering kept per look, and the words of its buttons and status line.
import { quoteCredit, quoteShareLink, type QuoteShareSite } from "../../library/display/quotes";
import type { SharedQuote } from "./shared-quote";

export const CARD_WIDTH = 360;
export const CARD_HEIGHT = 450;
export const PICTURE_SCALE = 3;

export type QuoteDesign = "page" | "ribbon";
export type QuotePaper = "light" | "dark";
export type QuotePictureStatus = "ready" | "copied" | "readyToPaste" | "downloaded" | "failed";

export interface TextSize {
  fontSize: number;
  lineHeight: number;
  letterSpacing: string;
}

const TEXT_SIZES: readonly [number, TextSize][] = [
  [70, { fontSize: 30, lineHeight: 1.15, letterSpacing: "-0.02em" }],
  [160, { fontSize: 24, lineHeight: 1.22, letterSpacing: "-0.015em" }],
  [320, { fontSize: 18, lineHeight: 1.32, letterSpacing: "normal" }],
];
const LONGEST: TextSize = { fontSize: 14, lineHeight: 1.4, letterSpacing: "normal" };

/** The length counts the UTF-16 code units of the text and of its translation. */
export function quoteLength(quote: Pick<SharedQuote, "text" | "translation">): number {
  return quote.text.length + (quote.translation?.length ?? 0);
}

export function textSizeFor(quote: Pick<SharedQuote, "text" | "translation">): TextSize {
  const length = quoteLength(quote);
  return TEXT_SIZES.find(([bound]) => length <= bound)?.[1] ?? LONGEST;
}

export interface PaperColours {
  background: string;
  text: string;
  muted: string;
}

export const PAPERS: Record<QuotePaper, PaperColours> = {
  light: { background: "var(--color-reader-paper)", text: "var(--color-reader-ink)", muted: "var(--color-reader-muted)" },
  dark: { background: "var(--color-night-paper)", text: "var(--color-night-ink)", muted: "var(--color-night-muted)" },
};
// The quotation mark is the muted colour at 60 %, the author line the text colour at 75 %.
export const QUOTE_MARK_OPACITY = 0.6;
export const AUTHOR_LINE_OPACITY = 0.75;

export function lookOf(design: QuoteDesign, paper: QuotePaper): string {
  return `${design}-${paper}`;
}

/** One rendering per look: actions on an unchanged look share it; a failure drops it. */
export class PictureKeeper {
  private look: string | null = null;
  private pending: Promise<Blob> | null = null;

  picture(look: string, render: () => Promise<Blob>): Promise<Blob> {
    if (this.look !== look || !this.pending) {
      this.look = look;
      this.pending = render();
    }
    return this.pending;
  }

  drop(): void {
    this.look = null;
    this.pending = null;
  }
}

export const SHARE_SITES: readonly { site: QuoteShareSite; name: string }[] = [
  { site: "x", name: "X" },
  { site: "linkedin", name: "LinkedIn" },
  { site: "reddit", name: "Reddit" },
];

export function postLink(site: QuoteShareSite, quote: SharedQuote): string {
  return quoteShareLink(site, quoteCredit(quote));
}

export const STATUS_RESET_MS = 1_800;
export const SHARE_FAILURE_LOG = "❌ The quote's picture couldn't be shared.";
export const NOT_ON_PAGE_MESSAGE = "The picture isn't on the page yet.";

export function copyLabel(status: QuotePictureStatus): string {
  return status === "copied" || status === "readyToPaste" ? "Copied" : "Copy image";
}

export function downloadLabel(status: QuotePictureStatus): string {
  return status === "downloaded" ? "Saved" : "Download";
}

// Pasting is Ctrl+V on this system.
export function statusText(status: QuotePictureStatus): string {
  if (status === "readyToPaste") return "Copied. Paste it into your post with Ctrl+V.";
  if (status === "downloaded") return "Saved to Downloads.";
  if (status === "failed") return "Couldn’t make the picture. Try again.";
  return "";
}

/** The header's line: the author, else the work, else a line for assistive technology only. */
export function subtitleOf(quote: SharedQuote): { text: string; visible: boolean } {
  const by = quote.by?.trim();
  if (by) return { text: by, visible: true };
  const work = quote.work?.trim();
  if (work) return { text: work, visible: true };
  return { text: "The quote as a picture", visible: false };
}
