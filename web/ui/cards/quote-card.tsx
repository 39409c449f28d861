// The quote card: a paper card with a ribbon in the quote's tint, the words sized by their
// length, the translation and the credit.
import { motion } from "motion/react";
import { useState } from "react";
import { quoteColour, type DisplayQuote } from "../../library/display/quotes";
import { quoteTextSize } from "./quote-card-size";

export interface QuoteCardProps {
  quote: DisplayQuote & { language?: string; translation?: string };
  onClick?: () => void;
  actionLabel?: string;
}

const RIBBON_HEIGHT = 38;

export function QuoteCard({ quote, onClick, actionLabel = "Open quote" }: QuoteCardProps) {
  const [hovered, setHovered] = useState(false);
  const size = quoteTextSize(quote.text);
  const fontSize = size.minimumPx ? `max(${size.minimumPx}px, ${size.share * 100}cqw)` : `${size.share * 100}cqw`;
  const tint = `var(--color-note-${quoteColour(quote)})`;
  const body = (
    <>
      <motion.span
        aria-hidden
        data-quote-ribbon
        className="absolute right-5 top-0 w-5"
        style={{ background: tint, clipPath: "polygon(0 0, 100% 0, 100% 100%, 50% 82%, 0 100%)" }}
        initial={false}
        animate={{ height: hovered ? RIBBON_HEIGHT * 1.14 : RIBBON_HEIGHT }}
        transition={{ type: "spring", bounce: 0.35, duration: 0.5 }}
      />
      <p
        lang={quote.language}
        className="whitespace-pre-line font-editorial text-paper-foreground"
        style={{
          fontSize,
          lineHeight: size.lineHeight,
          letterSpacing: size.letterSpacing,
          textWrap: quote.text.includes("\n") ? undefined : "balance",
          ...(size.maxLines ? { display: "-webkit-box", WebkitLineClamp: size.maxLines, WebkitBoxOrient: "vertical", overflow: "hidden" } : {}),
        }}
      >
        {quote.text}
      </p>
      {quote.translation ? <p className="mt-3 line-clamp-3 text-[13px] italic text-paper-foreground/70">{quote.translation}</p> : null}
      {quote.by ? (
        <div className="mt-4 min-w-0">
          <p className="truncate text-[11px] font-bold uppercase tracking-[0.16em] text-paper-foreground">{quote.by}</p>
          {quote.work ? <p className="truncate text-[12px] italic text-paper-foreground/70">{quote.work}</p> : null}
        </div>
      ) : null}
    </>
  );
  const className = "relative block w-full overflow-hidden rounded-2xl bg-paper px-6 pb-6 pt-10 text-left shadow-sm ring-1 ring-inset ring-ink/10 [container-type:inline-size]";
  if (!onClick) {
    return (
      <div data-card-kind="quote" className={className} onPointerEnter={() => setHovered(true)} onPointerLeave={() => setHovered(false)}>
        {body}
      </div>
    );
  }
  return (
    <button type="button" data-card-kind="quote" aria-label={actionLabel} onClick={onClick} className={className} onPointerEnter={() => setHovered(true)} onPointerLeave={() => setHovered(false)}>
      {body}
    </button>
  );
}
