// The capture heads-up display: a dark card that says what is being saved, counts down once
// it is done, and on a saved item offers to open it and to file it by typing.
import { AnimatePresence, motion } from "motion/react";
import { useEffect, useLayoutEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import { invoke } from "../../pages/shell";
import { prefersReducedMotion, subscribeReducedMotion } from "../../ui/appearance/reduced-motion";
import { cn } from "../../ui/kit/class-names";
import { AppIcon, icons } from "../../ui/kit/icons";
import { Spinner } from "../../ui/kit/spinner";
import { organizerOptions } from "../organizer-options";
import {
  EMPTY_SNAPSHOT,
  onHudSnapshot,
  sendPanelAction,
  type CaptureHudSnapshot,
  type HudSession,
  type OrganizerOption,
  type OrganizerTarget,
} from "../panel-protocol";
import { COUNTDOWN_MS, Countdown, showsPendingBadge } from "./countdown";

export const HUD_WIDTH = 336;

function act(action: Parameters<typeof sendPanelAction>[0]): void {
  void sendPanelAction(action).catch((error) => console.error("❌ The capture display couldn't reach the main window.", error));
}

export function CaptureHudApp() {
  const [snapshot, setSnapshot] = useState<CaptureHudSnapshot>(EMPTY_SNAPSHOT);
  const wrapper = useRef<HTMLDivElement>(null);

  // Listen first, then ask for the snapshot.
  useEffect(() => {
    const stop = onHudSnapshot(setSnapshot);
    void stop.then(() => act({ type: "ready" }));
    return () => void stop.then((unlisten) => unlisten());
  }, []);

  // The panel always has the card's height.
  useLayoutEffect(() => {
    const element = wrapper.current;
    if (!element || typeof ResizeObserver === "undefined") return;
    let last = 0;
    const observer = new ResizeObserver(([entry]) => {
      const height = Math.ceil(entry.borderBoxSize?.[0]?.blockSize ?? element.getBoundingClientRect().height);
      if (height > 0 && height !== last) {
        last = height;
        void invoke("resize_capture_hud", { height }).catch(() => {});
      }
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  return (
    <div ref={wrapper} data-capture-hud className="inline-block font-desktop" style={{ width: HUD_WIDTH }}>
      {snapshot.session ? <HudCard key={snapshot.session.id} snapshot={snapshot} session={snapshot.session} /> : null}
    </div>
  );
}

function useReducedMotion(): boolean {
  return useSyncExternalStore(subscribeReducedMotion, prefersReducedMotion, () => false);
}

function HudCard({ snapshot, session }: { snapshot: CaptureHudSnapshot; session: HudSession }) {
  const reduced = useReducedMotion();
  const [progress, setProgress] = useState(0);
  const countdown = useRef<Countdown | null>(null);
  const counting = session.state !== "working";

  useEffect(() => {
    if (!counting) return;
    const made = new Countdown(() => act({ type: "dismiss", sessionId: session.id }), COUNTDOWN_MS);
    countdown.current = made;
    let frame = 0;
    const tick = () => {
      setProgress(made.progress());
      frame = requestAnimationFrame(tick);
    };
    if (!reduced) frame = requestAnimationFrame(tick);
    return () => {
      cancelAnimationFrame(frame);
      made.cancel();
      countdown.current = null;
    };
  }, [counting, session.id, reduced]);

  const tone =
    session.state === "working" ? (
      <Spinner aria-label="In progress" />
    ) : session.state === "saved" ? (
      <AppIcon icon={icons.checkCircle} size={18} className="text-tint-green" />
    ) : (
      <AppIcon icon={icons.xCircle} size={18} className="text-destructive" />
    );

  return (
    <div
      data-hud-card
      data-state={session.state}
      className={cn("relative overflow-hidden rounded-[20px] bg-desktop-chrome/95 text-content-light ring-1 ring-content-light/10", !reduced && "animate-in fade-in duration-160")}
      onPointerEnter={() => countdown.current?.hold("pointer")}
      onPointerLeave={() => countdown.current?.release("pointer")}
    >
      {counting ? (
        <div
          data-countdown
          aria-hidden
          className="absolute inset-y-0 left-0 bg-content-light/[0.06]"
          style={{ width: `${(reduced ? 0 : progress) * 100}%` }}
        />
      ) : null}
      <div
        className="relative flex h-11 items-center gap-2.5 pl-3.5"
        onPointerDown={(event) => {
          if (event.button !== 0 || (event.target as HTMLElement).closest("button, input")) return;
          void invoke("drag_capture_hud").catch(() => {});
        }}
      >
        <span className="flex size-5 shrink-0 items-center justify-center">{tone}</span>
        <div className="flex min-w-0 flex-1 items-baseline gap-1.5 text-[13px]">
          {/* The title keeps its width; the detail gives way first. */}
          <span data-hud-title className="max-w-full shrink-0 truncate font-semibold">{session.title}</span>
          {session.detail ? <span data-hud-detail className="min-w-0 truncate text-content-light/55">{session.detail}</span> : null}
        </div>
        {showsPendingBadge(snapshot.pending) ? <PendingBadge pending={snapshot.pending} reduced={reduced} /> : null}
        <div className="flex h-full shrink-0 items-center">
          {session.state === "saved" ? <HudButton onClick={() => act({ type: "open" })}>Open in Quarn</HudButton> : null}
          <HudButton onClick={() => act({ type: "dismiss", sessionId: session.id })}>Dismiss</HudButton>
        </div>
      </div>
      {session.state === "saved" ? (
        <motion.div
          className="overflow-hidden"
          initial={reduced ? false : { height: 0, opacity: 0 }}
          animate={{ height: "auto", opacity: 1 }}
          transition={{ duration: 0.18, ease: "easeOut" }}
        >
          <Organizer
            snapshot={snapshot}
            session={session}
            reduced={reduced}
            onHold={(held) => (held ? countdown.current?.hold("focus") : countdown.current?.release("focus"))}
          />
        </motion.div>
      ) : null}
    </div>
  );
}

// The number of saves in progress, sliding up as it grows and down as it shrinks.
function PendingBadge({ pending, reduced }: { pending: number; reduced: boolean }) {
  const last = useRef(pending);
  const rising = pending >= last.current;
  useEffect(() => {
    last.current = pending;
  }, [pending]);
  const offset = rising ? 8 : -8;
  return (
    <span data-pending-badge aria-label={`${pending} in progress`} className="relative overflow-hidden rounded-full bg-content-light/15 px-1.5 text-[11px] tabular-nums">
      <AnimatePresence initial={false} mode="popLayout">
        <motion.span
          key={pending}
          className="block"
          initial={reduced ? false : { y: offset, opacity: 0 }}
          animate={{ y: 0, opacity: 1 }}
          exit={reduced ? { opacity: 0, transition: { duration: 0 } } : { y: -offset, opacity: 0 }}
          transition={{ type: "spring", stiffness: 500, damping: 34 }}
        >
          {pending}
        </motion.span>
      </AnimatePresence>
    </span>
  );
}

function HudButton({ children, onClick }: { children: string; onClick(): void }) {
  return (
    <>
      <span aria-hidden className="h-5 w-px bg-content-light/10" />
      <button type="button" onClick={onClick} className="h-full shrink-0 px-2.5 text-[12px] font-medium text-content-light/80 hover:bg-content-light/10 hover:text-content-light">
        {children}
      </button>
    </>
  );
}

function optionLabel(option: OrganizerOption): string {
  switch (option.type) {
    case "collection":
    case "tag":
      return option.name;
    case "create-collection":
      return `New collection “${option.name}”`;
    case "create-tag":
      return `Create tag #${option.name}`;
  }
}

function Organizer({ snapshot, session, reduced, onHold }: { snapshot: CaptureHudSnapshot; session: HudSession; reduced: boolean; onHold(held: boolean): void }) {
  const [query, setQuery] = useState("");
  const [open, setOpen] = useState(false);
  const [highlight, setHighlight] = useState(0);
  const field = useRef<HTMLInputElement>(null);
  const options = useMemo(
    () => organizerOptions(query, snapshot.collections, snapshot.tags, session.applied),
    [query, snapshot.collections, snapshot.tags, session.applied],
  );
  useEffect(() => setHighlight(0), [query, options.length]);

  // The window's focus moves into the field and out of it again.
  useEffect(() => {
    const onFocus = () => field.current?.focus();
    const onBlur = () => field.current?.blur();
    window.addEventListener("focus", onFocus);
    window.addEventListener("blur", onBlur);
    if (document.hasFocus()) field.current?.focus();
    return () => {
      window.removeEventListener("focus", onFocus);
      window.removeEventListener("blur", onBlur);
    };
  }, []);

  const apply = (option: OrganizerOption | undefined) => {
    if (!option) return;
    act({ type: "apply", option });
    setQuery("");
  };
  const remove = (target: OrganizerTarget) => act({ type: "remove", target });

  return (
    <div data-organizer className="relative border-t border-content-light/10 px-3 py-2">
      <div className="flex flex-wrap items-center gap-1.5">
        {session.applied.length === 0 && query === "" ? <AppIcon icon={icons.add} size={14} className="text-content-light/45" /> : null}
        {session.applied.map((target) => {
          const text = target.kind === "collection" ? target.name : `#${target.name}`;
          return (
            <span key={target.kind + (target.kind === "collection" ? target.id : target.name)} className="flex max-w-40 items-center gap-1 rounded-full bg-content-light/10 py-0.5 pr-1 pl-2 text-[12px]">
              {target.kind === "collection" ? <AppIcon icon={icons.folder} size={12} /> : null}
              <span className="truncate">{text}</span>
              <button type="button" aria-label={`Remove ${text}`} onClick={() => remove(target)} className="rounded-full p-0.5 text-content-light/60 hover:text-content-light">
                <AppIcon icon={icons.close} size={10} />
              </button>
            </span>
          );
        })}
        <input
          ref={field}
          aria-label="Add to a collection or tag"
          placeholder={session.applied.length === 0 ? "Add to collection or #tag" : "Add more"}
          autoComplete="off"
          spellCheck={false}
          className="min-w-24 flex-1 bg-transparent py-1 text-[13px] text-content-light outline-none placeholder:text-content-light/40"
          value={query}
          onChange={(e) => setQuery(e.target.value)}
          onFocus={() => {
            setOpen(true);
            onHold(true);
          }}
          onBlur={() => {
            setOpen(false);
            setQuery("");
            onHold(false);
          }}
          onKeyDown={(e) => {
            if (e.key === "ArrowDown" && options.length > 0) {
              e.preventDefault();
              setHighlight((h) => (h + 1) % options.length);
            } else if (e.key === "ArrowUp" && options.length > 0) {
              e.preventDefault();
              setHighlight((h) => (h - 1 + options.length) % options.length);
            } else if (e.key === "Enter") {
              e.preventDefault();
              apply(options[highlight]);
            } else if (e.key === "Backspace" && query === "" && session.applied.length > 0) {
              e.preventDefault();
              remove(session.applied[session.applied.length - 1]);
            } else if (e.key === "Escape") {
              e.preventDefault();
              if (query !== "") setQuery("");
              else {
                field.current?.blur();
                act({ type: "dismiss", sessionId: session.id });
              }
            }
          }}
        />
        {!open && query === "" ? <kbd className="rounded-sm border border-content-light/15 px-1 text-[10px] text-content-light/45">Tab</kbd> : null}
      </div>
      <AnimatePresence initial={false}>
        {open ? (
          <motion.ul
            key="options"
            role="listbox"
            aria-label="Collections and tags"
            className="mt-1.5 max-h-56 overflow-y-auto"
            initial={reduced ? false : { height: 0, opacity: 0 }}
            animate={{ height: "auto", opacity: 1 }}
            exit={reduced ? { opacity: 0, transition: { duration: 0 } } : { height: 0, opacity: 0 }}
            transition={{ type: "spring", stiffness: 520, damping: 40 }}
          >
            {options.length === 0 ? (
              <li className="px-2 py-1.5 text-[12px] text-content-light/45">Type a name to create a collection or #tag</li>
            ) : (
              options.map((option, i) => (
                <li
                  key={option.type + optionLabel(option)}
                  role="option"
                  aria-selected={i === highlight}
                  className={cn("flex cursor-default items-center gap-2 rounded-lg px-2 py-1.5 text-[13px]", i === highlight && "bg-content-light/10")}
                  onPointerMove={() => setHighlight(i)}
                  onPointerDown={(e) => e.preventDefault()}
                  onClick={() => apply(option)}
                >
                  <AppIcon icon={option.type === "collection" || option.type === "create-collection" ? icons.folder : icons.hash} size={13} className="text-content-light/55" />
                  <span className="min-w-0 flex-1 truncate">{optionLabel(option)}</span>
                  {i === highlight ? (
                    <kbd className="rounded-sm border border-content-light/20 px-1 text-[10px]">↵</kbd>
                  ) : "count" in option && option.count !== undefined ? (
                    <span className="text-[11px] text-content-light/40 tabular-nums">{option.count}</span>
                  ) : null}
                </li>
              ))
            )}
          </motion.ul>
        ) : null}
      </AnimatePresence>
    </div>
  );
}
