// Timer chips of cook mode's header and the timers list of a recipe's inspector.
import { AnimatePresence, motion } from "motion/react";
import { useState } from "react";
import { cn } from "../ui/kit/class-names";
import { Icon, icons } from "../ui/kit/icons";
import { displayOrder, isRinging, isRunning, type CookingTimer } from "./cooking-sessions";
import type { TimerActions } from "./recipe-cooking-provider";
import { TimerRing } from "./timer-ring";
import { countdownText, fractionLeft, timerEndText } from "./timer-texts";

export const CHIP_RING = 28;
export const CHIP_STROKE = 3;
const NAMED_CHIPS = 2;

export type ChipShape = "open" | "full" | "time";

/** A chip is open under the pointer or focus, else full among the first two while none is open. */
export function chipShape(index: number, key: string, openKey: string | null): ChipShape {
  if (openKey === key) return "open";
  return openKey === null && index < NAMED_CHIPS ? "full" : "time";
}

function RoundAction({ label, icon, onPress }: { label: string; icon: typeof icons.close; onPress(): void }) {
  return (
    <button type="button" aria-label={label} title={label} onClick={onPress} className="inline-flex size-7 items-center justify-center rounded-full bg-ink/10 hover:bg-ink/16">
      <Icon icon={icon} size={13} />
    </button>
  );
}

function TimerControls({ timer, actions }: { timer: CookingTimer; actions: TimerActions }) {
  return (
    <>
      <RoundAction label={`${isRunning(timer) ? "Pause" : "Resume"} ${timer.name}`} icon={isRunning(timer) ? icons.pause : icons.play} onPress={() => actions.onTogglePause(timer.key)} />
      <RoundAction label={`Skip ${timer.name}`} icon={icons.skipForward} onPress={() => actions.onSkip(timer.key)} />
      <RoundAction label={`Cancel ${timer.name}`} icon={icons.close} onPress={() => actions.onDismiss(timer.key)} />
    </>
  );
}

export function TimerChips({ timers, actions }: { timers: readonly CookingTimer[]; actions: TimerActions }) {
  const [openKey, setOpenKey] = useState<string | null>(null);
  const ordered = displayOrder(timers);
  return (
    <div data-timer-chips className="flex flex-wrap items-center gap-2">
      <AnimatePresence initial={false}>
        {ordered.map((timer, index) => {
          if (isRinging(timer))
            return (
              <motion.div key={timer.key} layout initial={{ scale: 0.8, opacity: 0 }} animate={{ scale: 1, opacity: 1 }} exit={{ scale: 0.8, opacity: 0 }} data-timer-chip="ready" className="flex h-10 items-center gap-2 rounded-full bg-tint-orange pl-3 pr-1.5 text-[14px] font-semibold text-content-light">
                <Icon icon={icons.check} size={15} />
                <span>{timer.name} is ready</span>
                <button type="button" onClick={() => actions.onDismiss(timer.key)} className="timer-pulse rounded-full bg-content-light/25 px-3 py-1 text-[13px]">
                  Stop
                </button>
              </motion.div>
            );
          const shape = chipShape(index, timer.key, openKey);
          const countdown = countdownText(timer.remainingSeconds);
          return (
            <motion.div
              key={timer.key}
              layout
              initial={{ scale: 0.8, opacity: 0 }}
              animate={{ scale: 1, opacity: 1 }}
              exit={{ scale: 0.8, opacity: 0 }}
              transition={{ layout: { type: "spring", stiffness: 420, damping: 34 } }}
              data-timer-chip={shape}
              tabIndex={0}
              aria-label={`${timer.name}, ${countdown} left`}
              onPointerEnter={(event) => event.pointerType === "mouse" && setOpenKey(timer.key)}
              onPointerLeave={(event) => event.pointerType === "mouse" && setOpenKey((key) => (key === timer.key ? null : key))}
              onPointerDown={(event) => event.pointerType !== "mouse" && setOpenKey((key) => (key === timer.key ? null : timer.key))}
              onFocus={() => setOpenKey(timer.key)}
              onBlur={(event) => !event.currentTarget.contains(event.relatedTarget as Node | null) && setOpenKey((key) => (key === timer.key ? null : key))}
              className="flex h-10 items-center gap-2 rounded-full bg-ink/8 pl-1.5 pr-3 text-[14px] text-ink outline-none"
            >
              {isRunning(timer) ? (
                <TimerRing remaining={fractionLeft(timer)} size={CHIP_RING} stroke={CHIP_STROKE} name={timer.name} emoji={timer.emoji} className="text-tint-orange" />
              ) : (
                <span className="inline-flex items-center justify-center" style={{ width: CHIP_RING, height: CHIP_RING }}>
                  <Icon icon={icons.pause} size={14} />
                </span>
              )}
              <span className={cn("font-semibold tabular-nums", !isRunning(timer) && "opacity-50")}>{countdown}</span>
              {shape !== "time" ? <span className="max-w-[12rem] truncate">{timer.name}</span> : null}
              {shape === "open" ? <TimerControls timer={timer} actions={actions} /> : null}
            </motion.div>
          );
        })}
      </AnimatePresence>
    </div>
  );
}

/** The rows of a recipe's timers in its inspector, in the session's own order. */
export function TimersList({ timers, actions }: { timers: readonly CookingTimer[]; actions: TimerActions }) {
  const shown = timers.filter((timer) => !timer.isSkipped);
  if (shown.length === 0) return null;
  return (
    <div data-timers-list className="flex flex-col gap-2">
      {shown.map((timer) =>
        isRinging(timer) ? (
          <div key={timer.key} data-timer-row="ready" className="flex items-center gap-3 rounded-xl bg-tint-orange/15 px-3 py-2.5">
            <button type="button" onClick={() => actions.onDismiss(timer.key)} className="timer-pulse rounded-full bg-tint-orange px-3 py-1 text-[12.5px] font-semibold text-content-light">
              Stop
            </button>
            <span className="min-w-0 text-[13px] text-ink">
              <span className="block text-[11.5px] text-ink/65">Step {timer.step}</span>
              {timer.name} is ready
            </span>
          </div>
        ) : (
          <div key={timer.key} data-timer-row={isRunning(timer) ? "running" : "paused"} className="relative overflow-hidden rounded-xl bg-ink/5 px-3 pb-3 pt-2.5">
            <div className="flex items-center justify-between gap-2">
              <span className="min-w-0 truncate text-[12.5px] text-ink/70">
                {timer.name} · {timerEndText(timer)}
              </span>
              <span className="flex gap-1">
                <TimerControls timer={timer} actions={actions} />
              </span>
            </div>
            <p className={cn("mt-1 text-[26px] font-semibold tabular-nums text-ink", !isRunning(timer) && "opacity-45")}>{countdownText(timer.remainingSeconds)}</p>
            <span className="absolute bottom-0 left-0 h-[3px] bg-tint-orange" style={{ width: `${Math.min(1, timer.remainingSeconds / timer.totalSeconds) * 100}%` }} />
          </div>
        ),
      )}
    </div>
  );
}
