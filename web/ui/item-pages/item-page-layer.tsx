// The layer that holds an open item's page over the library view: a dim layer that fades in and
// out, and the page, which keeps the last opened item while it closes. Without a card to start
// from the page fades from 96 %; with reduced motion it only fades, at once.
import { AnimatePresence, motion, useReducedMotion } from "motion/react";
import { ItemPage } from "./item-page";

const DIM_IN = { duration: 0.28, ease: [0.33, 1, 0.68, 1] } as const;
const DIM_OUT = { duration: 0.2, ease: [0.32, 0, 0.67, 1] } as const;
const PAGE_FADE = { duration: 0.2 } as const;

export function ItemPageLayer({ itemId }: { itemId: string | null }) {
  const reduced = useReducedMotion() ?? false;
  const open = itemId !== null;
  return (
    <>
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
      <AnimatePresence initial={false}>
        {open ? (
          <motion.div
            key="page"
            data-item-page-layer
            className="absolute inset-0 z-40 overflow-hidden"
            initial={reduced ? { opacity: 0 } : { opacity: 0, scale: 0.96 }}
            animate={{ opacity: 1, scale: 1, transition: reduced ? { duration: 0 } : PAGE_FADE }}
            exit={reduced ? { opacity: 0, transition: { duration: 0 } } : { opacity: 0, scale: 0.96, transition: PAGE_FADE }}
          >
            <ItemPage itemId={itemId} />
          </motion.div>
        ) : null}
      </AnimatePresence>
    </>
  );
}
