// Settings sections and rows: a titled group of rows with an optional footnote.
import type { ReactNode } from "react";
import { cn } from "./class-names";

export interface SettingsSectionProps {
  title?: ReactNode;
  footnote?: ReactNode;
  children: ReactNode;
  className?: string;
}

export function SettingsSection({ title, footnote, children, className }: SettingsSectionProps) {
  return (
    <section className={cn("flex flex-col gap-2", className)}>
      {title ? <h3 className="px-1 text-[13px] font-semibold text-ink/85">{title}</h3> : null}
      <div className="flex flex-col divide-y divide-ink/6 overflow-hidden rounded-[12px] bg-ink/3.5 ring-1 ring-ink/6">
        {children}
      </div>
      {footnote ? <p className="px-1 text-[12px] text-ink/65">{footnote}</p> : null}
    </section>
  );
}

export interface SettingsRowProps {
  title: ReactNode;
  detail?: ReactNode;
  visual?: ReactNode;
  control?: ReactNode;
  className?: string;
}

export function SettingsRow({ title, detail, visual, control, className }: SettingsRowProps) {
  return (
    <div className={cn("flex min-h-12 items-center gap-3 px-4 py-2.5", className)}>
      {visual ? <div className="flex shrink-0 items-center">{visual}</div> : null}
      <div className="flex min-w-0 flex-1 flex-col gap-0.5">
        <div className="truncate text-[13.5px] font-medium text-ink">{title}</div>
        {detail ? <div className="text-[12px] text-ink/65">{detail}</div> : null}
      </div>
      {control !== undefined ? <div className="flex shrink-0 items-center text-[13px] text-ink/65">{control}</div> : null}
    </div>
  );
}
