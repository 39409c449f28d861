// The quote card's text size by the length of the words, relative to the card's width.

export interface QuoteTextSize {
  /** Font size as a share of the card's width. */
  share: number;
  minimumPx?: number;
  lineHeight: number;
  letterSpacing: string;
  maxLines?: number;
}

export function quoteTextSize(text: string): QuoteTextSize {
  const length = text.length;
  if (length <= 30) return { share: 0.125, lineHeight: 1.04, letterSpacing: "-0.02em" };
  if (length <= 64) return { share: 0.092, lineHeight: 1.1, letterSpacing: "-0.015em" };
  if (length <= 120) return { share: 0.074, minimumPx: 13, lineHeight: 1.17, letterSpacing: "-0.01em" };
  return { share: 0.065, minimumPx: 12.5, lineHeight: 1.24, letterSpacing: "normal", maxLines: 14 };
}

/** The font size in pixels for a card of the given width. */
export function quoteFontSize(size: QuoteTextSize, cardWidth: number): number {
  return Math.max(size.minimumPx ?? 0, size.share * cardWidth);
}
