// The "New capture" button of the header and the bubble menu it opens: the six quick-capture
// kinds and a voice note. It only chooses; the layout acts on the pick.
import { AnimatePresence, motion, useReducedMotion } from "motion/react";
import { useEffect, useId, useRef, useState, type KeyboardEvent } from "react";
import { cn } from "../../ui/kit/class-names";
import { iconButtonClasses } from "../../ui/kit/icon-button";
import { Icon, icons } from "../../ui/kit/icons";
import { AppTooltip } from "../../ui/kit/tooltip";
import {
  bubblePath,
  CAPTURE_CHOICES,
  CaptureMenuGeometry as g,
  MENU_HEIGHT,
  MENU_RIGHT_OVERHANG,
  menuKey,
  POINTER_TIP_X,
  type CaptureChoiceId,
} from "./capture-menu-rules";

export interface CaptureMenuButtonProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  onPick(id: CaptureChoiceId): void;
  /** The header's tooltip delay. */
  tooltipDelay?: number;
}

const BUTTON_SPRING = { type: "spring", stiffness: 420, damping: 24 } as const;
const MENU_SPRING = { type: "spring", stiffness: 460, damping: 32, mass: 0.8 } as const;
const PILL_SPRING = { type: "spring", stiffness: 520, damping: 38, mass: 0.7 } as const;

export function CaptureMenuButton({ open, onOpenChange, onPick, tooltipDelay }: CaptureMenuButtonProps) {
  const reduced = useReducedMotion() ?? false;
  const [active, setActive] = useState(0);
  const wrapper = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);

  // The menu opens on the first option, however it was opened.
  useEffect(() => {
    if (open) setActive(0);
  }, [open]);

  // A press anywhere outside the button and the menu closes it.
  useEffect(() => {
    if (!open) return;
    const onPointerDown = (event: PointerEvent) => {
      if (!wrapper.current?.contains(event.target as Node)) onOpenChange(false);
    };
    document.addEventListener("pointerdown", onPointerDown, true);
    return () => document.removeEventListener("pointerdown", onPointerDown, true);
  }, [open, onOpenChange]);

  const pick = (id: CaptureChoiceId) => {
    onOpenChange(false);
    onPick(id);
  };

  const label = open ? "Close new capture" : "New capture";
  return (
    <div ref={wrapper} data-capture-menu className="relative">
      <AppTooltip content={label} side="bottom" delayDuration={tooltipDelay} openOnFocus={false}>
        <button
          ref={button}
          type="button"
          aria-label={label}
          aria-haspopup="dialog"
          aria-expanded={open}
          onClick={() => {
            setActive(0);
            onOpenChange(!open);
          }}
          className={cn(
            iconButtonClasses({ size: "compact" }),
            "rounded-lg border-transparent bg-transparent text-ink/70 hover:bg-ink/5 hover:text-ink",
            open && "bg-ink/8 text-ink",
          )}
        >
          <motion.span className="flex" animate={{ rotate: open ? 45 : 0 }} transition={reduced ? { duration: 0 } : BUTTON_SPRING}>
            <Icon icon={icons.add} size={18} strokeWidth={1.75} />
          </motion.span>
        </button>
      </AppTooltip>
      <AnimatePresence>
        {open ? (
          <CaptureMenu
            key="menu"
            active={active}
            reduced={reduced}
            onActive={setActive}
            onPick={pick}
            onClose={() => {
              onOpenChange(false);
              button.current?.focus();
            }}
          />
        ) : null}
      </AnimatePresence>
    </div>
  );
}

interface CaptureMenuProps {
  active: number;
  reduced: boolean;
  onActive(index: number): void;
  onPick(id: CaptureChoiceId): void;
  onClose(): void;
}

function CaptureMenu({ active, reduced, onActive, onPick, onClose }: CaptureMenuProps) {
  const list = useRef<HTMLDivElement>(null);
  const ids = useId();
  const rim = `${ids}-rim`;
  const path = bubblePath();

  useEffect(() => {
    list.current?.focus({ preventScroll: true });
  }, []);

  const onKeyDown = (event: KeyboardEvent) => {
    const result = menuKey(event.key, active);
    if (!result) return;
    event.preventDefault();
    event.stopPropagation();
    if ("active" in result) onActive(result.active);
    else if ("pick" in result) onPick(result.pick);
    else onClose();
  };

  const motionProps = reduced
    ? {
        initial: { opacity: 0 },
        animate: { opacity: 1, transition: { duration: 0.12 } },
        exit: { opacity: 0, transition: { duration: 0.1 } },
      }
    : {
        initial: { opacity: 0, scale: 0.88, y: -4 },
        animate: { opacity: 1, scale: 1, y: 0, transition: MENU_SPRING },
        exit: { opacity: 0, scale: 0.88, y: -4, transition: { duration: 0.14, ease: "easeIn" as const } },
      };

  return (
    <motion.div
      role="dialog"
      aria-label="New capture"
      data-capture-menu-bubble
      className="absolute z-50 font-desktop text-ink"
      style={{
        top: g.button + g.gap,
        right: -MENU_RIGHT_OVERHANG,
        width: g.width,
        height: MENU_HEIGHT,
        transformOrigin: `${POINTER_TIP_X}px 0px`,
      }}
      {...motionProps}
    >
      <svg aria-hidden className="pointer-events-none absolute inset-0 translate-y-1.5 opacity-30 blur-md" width={g.width} height={MENU_HEIGHT}>
        <path d={path} fill="black" />
      </svg>
      <div aria-hidden className="liquid-glass absolute inset-0" style={{ clipPath: `path("${path}")` }} />
      <svg aria-hidden className="pointer-events-none absolute inset-0 overflow-visible" width={g.width} height={MENU_HEIGHT}>
        <defs>
          <linearGradient id={rim} x1="0" y1="0" x2="1" y2="1">
            <stop offset="0" stopColor="var(--color-ink)" stopOpacity={0.42} />
            <stop offset="0.45" stopColor="var(--color-ink)" stopOpacity={0.08} />
            <stop offset="1" stopColor="var(--color-ink)" stopOpacity={0.2} />
          </linearGradient>
        </defs>
        <path d={path} fill="none" stroke={`url(#${rim})`} strokeWidth={1} />
      </svg>
      <div
        ref={list}
        role="listbox"
        aria-label="Add"
        tabIndex={0}
        aria-activedescendant={`${ids}-${active}`}
        onKeyDown={onKeyDown}
        className="absolute outline-none"
        style={{ top: g.pointerHeight + g.padding, left: g.padding, right: g.padding, height: CAPTURE_CHOICES.length * g.row }}
      >
        <motion.div
          aria-hidden
          data-capture-menu-pill
          className="absolute inset-x-0 top-0 rounded-[16px] bg-ink/8"
          style={{ height: g.row }}
          initial={false}
          animate={{ y: active * g.row }}
          transition={reduced ? { duration: 0 } : PILL_SPRING}
        />
        {CAPTURE_CHOICES.map((choice, index) => {
          const isActive = index === active;
          return (
            <div
              key={choice.id}
              id={`${ids}-${index}`}
              role="option"
              aria-selected={isActive}
              data-choice={choice.id}
              className={cn(
                "relative flex cursor-default items-center gap-3 px-3 text-[14px] font-medium select-none",
                isActive ? "text-ink" : "text-ink/65",
              )}
              style={{ height: g.row }}
              onPointerMove={() => {
                if (!isActive) onActive(index);
              }}
              onPointerDown={(event) => event.preventDefault()}
              onClick={() => onPick(choice.id)}
            >
              <Icon icon={choice.icon} size={18} strokeWidth={1.75} className={cn("shrink-0", isActive ? choice.tint : "text-ink/65")} />
              <span className="min-w-0 flex-1 truncate">{choice.label}</span>
              {isActive ? (
                <kbd aria-hidden className="rounded-[6px] border border-ink/15 px-1.5 text-[11px] leading-[18px] text-ink/65">
                  ↵
                </kbd>
              ) : null}
            </div>
          );
        })}
      </div>
    </motion.div>
  );
}
