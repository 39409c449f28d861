// A thin progress bar; `value` is a fraction from 0 to 1.
import { cn } from "../../kit";

export interface SettingsProgressProps {
  value: number;
  label: string;
  className?: string;
}

export function SettingsProgress({ value, label, className }: SettingsProgressProps) {
  const fraction = Number.isFinite(value) ? Math.min(1, Math.max(0, value)) : 0;
  return (
    <div
      role="progressbar"
      aria-label={label}
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={Math.floor(fraction * 100)}
      className={cn("h-1.5 w-full overflow-hidden rounded-full bg-ink/10", className)}
    >
      <div className="h-full rounded-full bg-tint-blue transition-[width] motion-reduce:transition-none" style={{ width: `${fraction * 100}%` }} />
    </div>
  );
}
