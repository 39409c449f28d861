// The timer notch page: folded and empty, or open with the ready timers' headline, the first
// recipe's title and "Stop"; it hides its own panel once it has folded away.
import { AnimatePresence, motion, useReducedMotion } from "motion/react";
import { useEffect, useRef, useState } from "react";
import { MotionSettings } from "../ui/kit/motion-settings";
import { TimerNotchChannel, type TimerNotchChannelType } from "./timer-notch-channel";
import { notchHeadline, type NotchEntry } from "./timer-notch-rules";
import "./recipes.css";

export const NOTCH_FOLDED = { width: 188, height: 30, radius: 12 } as const;
export const NOTCH_OPEN = { width: 360, height: 78, radius: 26 } as const;
export const NOTCH_SPRING = { type: "spring", stiffness: 420, damping: 32 } as const;
const EAR = 12;

const report = (what: string) => (error: unknown) => console.error(`❌ The timer notch couldn't ${what}.`, error);

// The squares that join the notch to the top edge: the notch colour with a concave cut.
function Ear({ side }: { side: "left" | "right" }) {
  const d = side === "left" ? `M0 0H${EAR}V${EAR}A${EAR} ${EAR} 0 0 0 0 0Z` : `M${EAR} 0H0V${EAR}A${EAR} ${EAR} 0 0 1 ${EAR} 0Z`;
  return (
    <svg width={EAR} height={EAR} viewBox={`0 0 ${EAR} ${EAR}`} aria-hidden className="shrink-0 text-content-dark">
      <path d={d} fill="currentColor" />
    </svg>
  );
}

function AlarmClock() {
  return (
    <span className="notch-wiggle inline-flex size-8 shrink-0 items-center justify-center rounded-full bg-tint-orange text-content-light">
      <svg width="18" height="18" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" strokeLinejoin="round" aria-hidden>
        <circle cx="12" cy="13" r="7" />
        <path d="M12 10v3l2 1.5M5 4 2.5 6.5M19 4l2.5 2.5" />
      </svg>
    </span>
  );
}

export function TimerNotchApp({ channel = TimerNotchChannel }: { channel?: TimerNotchChannelType }) {
  const [entries, setEntries] = useState<NotchEntry[]>([]);
  const reduced = useReducedMotion() ?? false;
  const open = entries.length > 0;
  const shape = open ? NOTCH_OPEN : NOTCH_FOLDED;
  const latest = useRef(entries);
  latest.current = entries;

  // Listens first, then says it is ready, so the answering snapshot cannot be missed.
  useEffect(() => {
    let unlisten: (() => void) | undefined;
    let stopped = false;
    channel.onSnapshot(setEntries).then(
      (off) => {
        if (stopped) return off();
        unlisten = off;
        channel.sendAction({ type: "ready" }).catch(report("say it is ready"));
      },
      report("listen for timers"),
    );
    return () => {
      stopped = true;
      unlisten?.();
    };
  }, [channel]);

  // Without motion there is no animation to wait for: an empty notch hides at once.
  useEffect(() => {
    if (reduced && !open) channel.hide().catch(report("hide"));
  }, [reduced, open, channel]);

  const first = entries[0];
  return (
    <div data-timer-notch={open ? "open" : "folded"} className="flex h-full w-full justify-center overflow-hidden">
      <div className="flex items-start">
        <Ear side="left" />
        <motion.div
          initial={false}
          animate={{ width: shape.width, height: shape.height, borderBottomLeftRadius: shape.radius, borderBottomRightRadius: shape.radius }}
          transition={NOTCH_SPRING}
          onAnimationComplete={() => {
            if (latest.current.length === 0) channel.hide().catch(report("hide"));
          }}
          className="relative overflow-hidden bg-content-dark text-content-light"
        >
          <AnimatePresence>
            {open && first ? (
              <motion.div
                key="inside"
                initial={{ opacity: 0, y: -8, filter: "blur(6px)" }}
                animate={{ opacity: 1, y: 0, filter: "blur(0px)", transition: { delay: 0.12, duration: 0.24 } }}
                exit={{ opacity: 0, transition: { duration: 0.12 } }}
                className="absolute inset-x-0 bottom-0 flex h-12 items-center gap-3 px-4"
              >
                <AlarmClock />
                <button type="button" data-notch-open onClick={() => channel.sendAction({ type: "open", recipeKey: first.recipeKey }).catch(report("open the recipe"))} className="min-w-0 flex-1 text-left">
                  <span data-notch-headline className="block truncate text-[14px] font-semibold">
                    {notchHeadline(entries)}
                  </span>
                  {first.recipeTitle ? <span className="block truncate text-[12px] text-content-light/60">{first.recipeTitle}</span> : null}
                </button>
                <button type="button" data-notch-stop onClick={() => channel.sendAction({ type: "stop", timers: entries }).catch(report("stop the timers"))} className="h-8 shrink-0 rounded-full bg-tint-orange px-4 text-[13px] font-semibold text-content-light">
                  Stop
                </button>
              </motion.div>
            ) : null}
          </AnimatePresence>
        </motion.div>
        <Ear side="right" />
      </div>
    </div>
  );
}

export function TimerNotchRoot() {
  return (
    <MotionSettings>
      <TimerNotchApp />
    </MotionSettings>
  );
}
