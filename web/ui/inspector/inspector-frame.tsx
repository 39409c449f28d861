// The inspector's frame: the labelled aside, the 44-point header with the panel's bar and the close
// button, the scrolling body and an optional 48-point footer toolbar; and the section layout.
import type { ReactNode } from "react";
import { cn } from "../kit/class-names";
import { icons } from "../kit/icons";
import { Icon } from "../kit/icons/icon";
import { AppTooltip } from "../kit/tooltip";
import { shortcutText } from "../layout/layout-shortcuts";

export interface InspectorFrameProps {
  label: string;
  bar: ReactNode;
  onClose(): void;
  footer?: ReactNode;
  children: ReactNode;
}

export function InspectorFrame({ label, bar, onClose, footer, children }: InspectorFrameProps) {
  return (
    <aside aria-label={label} data-inspector-panel className="flex h-full w-[300px] flex-col font-desktop text-ink">
      <div data-window-drag className="flex h-11 shrink-0 items-center gap-2 pr-2 pl-4">
        <div className="min-w-0 flex-1 truncate text-[13px] font-semibold">{bar}</div>
        <AppTooltip content={`Hide inspector ${shortcutText("I")}`} delayDuration={500} openOnFocus={false} side="bottom">
          <button
            type="button"
            aria-label="Hide inspector"
            onClick={onClose}
            className="inline-flex size-7 items-center justify-center rounded-[7px] text-ink/65 outline-none hover:bg-ink/8 hover:text-ink focus-visible:ring-2 focus-visible:ring-tint-blue"
          >
            <Icon icon={icons.sidebarRight} size={16} />
          </button>
        </AppTooltip>
      </div>
      <div data-inspector-body className="min-h-0 flex-1 overflow-y-auto overscroll-contain">
        {children}
      </div>
      {footer ? (
        <div role="toolbar" aria-label={`${label} actions`} className="flex h-12 shrink-0 items-center gap-1 border-t border-ink/8 px-2">
          {footer}
        </div>
      ) : null}
    </aside>
  );
}

export interface InspectorSectionProps {
  title: ReactNode;
  detail?: ReactNode;
  label?: string;
  children?: ReactNode;
  className?: string;
}

export function InspectorSection({ title, detail, label, children, className }: InspectorSectionProps) {
  return (
    <section aria-label={label ?? (typeof title === "string" ? title : undefined)} className={cn("flex flex-col gap-2 border-t border-ink/8 px-4 py-3", className)}>
      <header className="flex items-center justify-between gap-2 text-[11px] font-semibold tracking-wide text-ink/65 uppercase">
        <span className="min-w-0 truncate">{title}</span>
        {detail !== undefined ? <span className="shrink-0 font-medium tracking-normal normal-case">{detail}</span> : null}
      </header>
      {children}
    </section>
  );
}
