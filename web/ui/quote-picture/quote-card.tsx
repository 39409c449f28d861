// The quote laid out on its portrait card, in the "page" or "ribbon" design, on a light or dark paper.
import type { CSSProperties, Ref } from "react";
import { quoteColour } from "../../library/display/quotes";
import type { SharedQuote } from "./shared-quote";
import { AUTHOR_LINE_OPACITY, CARD_HEIGHT, CARD_WIDTH, PAPERS, QUOTE_MARK_OPACITY, textSizeFor, type QuoteDesign, type QuotePaper } from "./quote-picture-rules";

const LORA = '"Lora Variable", Georgia, serif';
const NEWSREADER = '"Newsreader Variable", Georgia, serif';
const MANROPE = '"Manrope Variable", system-ui, sans-serif';

export interface QuoteCardProps {
  quote: SharedQuote;
  design: QuoteDesign;
  paper: QuotePaper;
  cardRef?: Ref<HTMLDivElement>;
}

// The ribbon's outline: across the top, down the right, up to the notch 12 px above the bottom, down the left.
const RIBBON_CLIP = "polygon(0 0, 100% 0, 100% 100%, 50% calc(100% - 12px), 0 100%)";

function Credit({ quote, serif, paper }: { quote: SharedQuote; serif: string; paper: QuotePaper }) {
  const colours = PAPERS[paper];
  if (!quote.by && !quote.work) return null;
  return (
    <div data-part="credit" style={{ marginTop: 24 }}>
      {quote.by ? (
        <div
          style={{
            fontFamily: MANROPE,
            fontSize: 9.5,
            fontWeight: 700,
            textTransform: "uppercase",
            lineHeight: "13px",
            letterSpacing: "0.18em",
            color: colours.text,
            opacity: AUTHOR_LINE_OPACITY,
          }}
        >
          {quote.by}
        </div>
      ) : null}
      {quote.work ? (
        <div style={{ fontFamily: serif, fontSize: 10.5, fontStyle: "italic", lineHeight: "14px", marginTop: quote.by ? 2 : 0, color: colours.muted }}>{quote.work}</div>
      ) : null}
    </div>
  );
}

export function QuoteCard({ quote, design, paper, cardRef }: QuoteCardProps) {
  const colours = PAPERS[paper];
  const size = textSizeFor(quote);
  const ribbon = design === "ribbon";
  const serif = ribbon ? NEWSREADER : LORA;
  const frame: CSSProperties = {
    position: "relative",
    display: "flex",
    flexDirection: "column",
    justifyContent: "center",
    boxSizing: "border-box",
    width: CARD_WIDTH,
    height: CARD_HEIGHT,
    overflow: "hidden",
    padding: ribbon ? "112px 34px 56px" : "0 34px",
    background: colours.background,
    color: colours.text,
  };
  const text: CSSProperties = {
    fontFamily: serif,
    fontSize: size.fontSize,
    lineHeight: size.lineHeight,
    letterSpacing: size.letterSpacing,
    whiteSpace: "pre-line",
    margin: 0,
    marginTop: ribbon ? 0 : 8,
    ...((!ribbon || !quote.text.includes("\n")) && { textWrap: "pretty" }),
  };
  return (
    <div ref={cardRef} data-quote-card={`${design}-${paper}`} style={frame}>
      {ribbon ? (
        <div
          aria-hidden
          data-part="ribbon"
          style={{ position: "absolute", top: 0, right: 34, width: 23, height: 97, clipPath: RIBBON_CLIP, background: `var(--color-viewer-${quoteColour(quote)})` }}
        >
          <div style={{ height: 9, background: "rgba(0, 0, 0, 0.15)" }} />
        </div>
      ) : (
        <div aria-hidden style={{ fontFamily: LORA, fontSize: 64, lineHeight: "72px", height: 40, color: colours.muted, opacity: QUOTE_MARK_OPACITY }}>
          “
        </div>
      )}
      <p lang={quote.language} style={text}>
        {quote.text}
      </p>
      {quote.translation ? (
        <p
          style={{
            fontFamily: serif,
            fontSize: 16,
            fontStyle: "italic",
            lineHeight: ribbon ? 1.4 : 1.45,
            marginTop: ribbon ? 12 : 14,
            marginBottom: 0,
            whiteSpace: "pre-line",
            color: colours.muted,
          }}
        >
          {quote.translation}
        </p>
      ) : null}
      <Credit quote={quote} serif={serif} paper={paper} />
    </div>
  );
}
