// The full-window card shown while files are dragged over the window.
import { AnimatePresence, motion, useReducedMotion } from "motion/react";
import { formatByteSize } from "../../ui/kit/byte-size";
import { Icon, icons } from "../../ui/kit/icons";
import { CaptureLimits, uploadKindLabels } from "../capture-problems";

export const DROP_LIMITS_LINE = `Up to ${CaptureLimits.maxFiles} files · ${formatByteSize(CaptureLimits.maxFileBytes)} each`;

export function DropOverlay({ dragging }: { dragging: boolean }) {
  const reduced = useReducedMotion();
  return (
    <AnimatePresence>
      {dragging && (
        <motion.div
          data-capture-drop-overlay
          className="pointer-events-none fixed inset-0 z-50 flex items-center justify-center bg-desktop-canvas/70 backdrop-blur-sm"
          initial={{ opacity: reduced ? 1 : 0 }}
          animate={{ opacity: 1 }}
          exit={{ opacity: 0 }}
          transition={{ duration: reduced ? 0 : 0.16 }}
        >
          <div className="flex w-[360px] flex-col items-center rounded-3xl border-2 border-dashed border-ink/20 bg-desktop-raised px-8 py-9 text-center shadow-[0_24px_60px_rgba(0,0,0,0.14)]">
            <Icon icon={icons.upload} size={30} className="text-ink/70" />
            <div className="mt-3 text-[17px] font-semibold text-ink">Drop to add to your library</div>
            <div className="mt-1 text-[13px] text-ink/65">{uploadKindLabels()}</div>
            <div className="mt-3 text-[12px] text-ink/65">{DROP_LIMITS_LINE}</div>
          </div>
        </motion.div>
      )}
    </AnimatePresence>
  );
}
