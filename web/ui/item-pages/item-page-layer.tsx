// The layer that holds an open item's page over the library view: a dim layer that fades in and
// out, and the page, which keeps the last opened item while it closes. The page flies from the
// opened card when it shows in the grid and back to the card of the item it closes on; otherwise it
// fades from 96 %. With reduced motion it only fades, at once.
import { AnimatePresence, motion, useReducedMotion, type Variants } from "motion/react";
import { useRef } from "react";
import { ItemPage } from "./item-page";
import { awayTarget, cardFlight, shownTarget, type Flight } from "./page-flight";

const DIM_IN = { duration: 0.28, ease: [0.33, 1, 0.68, 1] } as const;
const DIM_OUT = { duration: 0.2, ease: [0.32, 0, 0.67, 1] } as const;

interface FlightContext {
  // The shown item's card, measured when the page starts away (opening) or goes away (closing).
  measure(): Flight | null;
  reduced: boolean;
  fromCard: boolean;
}

const pageVariants: Variants = {
  away: (context: FlightContext) => {
    const flight = context.reduced ? null : context.measure();
    context.fromCard = flight !== null;
    return awayTarget(flight, context.reduced);
  },
  shown: (context: FlightContext) => shownTarget(context.fromCard, context.reduced),
};

export function ItemPageLayer({ itemId }: { itemId: string | null }) {
  const reduced = useReducedMotion() ?? false;
  const open = itemId !== null;
  const anchor = useRef<HTMLSpanElement>(null);
  const shownId = useRef<string | null>(null);
  if (itemId) shownId.current = itemId;
  const context = useRef<FlightContext>({ measure: () => null, reduced, fromCard: false }).current;
  context.reduced = reduced;
  context.measure = () => {
    const container = anchor.current?.parentElement;
    return shownId.current && container ? cardFlight(shownId.current, container) : null;
  };
  return (
    <>
      <span ref={anchor} hidden />
      <AnimatePresence initial={false}>
        {open ? (
          <motion.div
            key="dim"
            data-item-page-dim
            aria-hidden
            className="pointer-events-none absolute inset-0 z-40 bg-content-dark/25"
            initial={{ opacity: 0 }}
            animate={{ opacity: 1, transition: reduced ? { duration: 0 } : DIM_IN }}
            exit={{ opacity: 0, transition: reduced ? { duration: 0 } : DIM_OUT }}
          />
        ) : null}
      </AnimatePresence>
      <AnimatePresence initial={false} custom={context}>
        {open ? (
          <motion.div
            key="page"
            data-item-page-layer
            className="absolute inset-0 z-40 overflow-hidden"
            custom={context}
            variants={pageVariants}
            initial="away"
            animate="shown"
            exit="away"
          >
            <ItemPage itemId={itemId} />
          </motion.div>
        ) : null}
      </AnimatePresence>
    </>
  );
}
