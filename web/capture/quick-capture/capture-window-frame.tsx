// The frame of every quick-capture form: a glass card of the kind's size with its header and
// footer (hint on the left, the round save button on the right).
import { useAnimate, useReducedMotion } from "motion/react";
import { useEffect, useRef, type ReactNode } from "react";
import { AppIcon, icons } from "../../ui/kit/icons";
import { IconButton } from "../../ui/kit/icon-button";
import { cn } from "../../ui/kit/class-names";
import { SAVE_KEY_HINT, type QuickCaptureKindEntry } from "./quick-capture-kinds";
import { useWindowDragRegion } from "./window-drag-region";

export interface CaptureWindowFrameProps {
  entry: QuickCaptureKindEntry;
  title?: ReactNode;
  controls?: ReactNode;
  hint: ReactNode;
  saveLabel?: string;
  canSave: boolean;
  onSave(): void;
  onClose(): void;
  children: ReactNode;
}

function hasFiles(event: React.DragEvent): boolean {
  return Array.from(event.dataTransfer?.types ?? []).includes("Files");
}

export function CaptureWindowFrame({ entry, title, controls, hint, saveLabel, canSave, onSave, onClose, children }: CaptureWindowFrameProps) {
  const label = saveLabel ?? entry.saveLabel;
  const reduced = useReducedMotion() ?? false;
  // The save button pops when it becomes enabled.
  const [pop, animate] = useAnimate<HTMLSpanElement>();
  const couldSave = useRef(canSave);
  // Pressing the header outside its controls moves the panel; the native panel keeps the place.
  const header = useRef<HTMLElement>(null);
  useWindowDragRegion(header);
  useEffect(() => {
    if (canSave && !couldSave.current && !reduced && pop.current) void animate(pop.current, { scale: [0.86, 1.06, 1] }, { duration: 0.32 });
    couldSave.current = canSave;
  }, [canSave, reduced, animate, pop]);
  return (
    <section
      aria-label={`New ${entry.label.toLowerCase()}`}
      data-capture-kind={entry.kind}
      className="flex flex-col overflow-hidden rounded-[32px] border border-glass-edge bg-liquid-glass font-desktop text-ink shadow-xl backdrop-blur-2xl"
      style={{ width: entry.width, height: entry.height }}
      onDragOver={(event) => hasFiles(event) && event.preventDefault()}
      onDrop={(event) => hasFiles(event) && event.preventDefault()}
    >
      <header ref={header} data-drag-region className="flex h-16 shrink-0 items-center gap-3 px-5 select-none">
        <span className={cn("flex size-8 items-center justify-center rounded-full bg-ink/5", entry.tint)}>
          <AppIcon icon={entry.icon} size={17} />
        </span>
        <div className="min-w-0 flex-1 truncate text-[15px] font-semibold">{title ?? entry.label}</div>
        {controls}
        <IconButton label="Close" tooltipSide="bottom" onClick={onClose} title="Close (Esc)">
          <AppIcon icon={icons.close} />
        </IconButton>
      </header>
      <div className="flex min-h-0 flex-1 flex-col px-5">{children}</div>
      <footer className="flex h-[72px] shrink-0 items-center gap-3 px-5">
        <div data-capture-hint className="min-w-0 flex-1 truncate text-[13px] text-ink/65">
          {hint}
        </div>
        <span ref={pop} data-save-pop className="flex">
          <IconButton
            label={label}
            title={`${label} (${SAVE_KEY_HINT})`}
            aria-keyshortcuts="Control+Enter Meta+Enter"
            disabled={!canSave}
            onClick={onSave}
            className="size-11 bg-ink text-canvas hover:bg-ink/90"
          >
            <AppIcon icon={icons.arrowUp} />
          </IconButton>
        </span>
      </footer>
    </section>
  );
}

export function Key({ children }: { children: ReactNode }) {
  return <kbd className="mx-0.5 rounded-md border border-ink/15 bg-ink/5 px-1.5 py-0.5 font-sans text-[11px] text-ink/70">{children}</kbd>;
}
