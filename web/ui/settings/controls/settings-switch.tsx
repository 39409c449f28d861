// An on/off switch in the default or the small size.
import { cn } from "../../kit";

export interface SettingsSwitchProps {
  checked: boolean;
  onCheckedChange(checked: boolean): void;
  // The accessible name.
  label: string;
  size?: "default" | "small";
  disabled?: boolean;
}

const SIZES = {
  default: { track: "h-[22px] w-[38px]", knob: "size-[18px]", on: "translate-x-[16px]" },
  small: { track: "h-[18px] w-[30px]", knob: "size-[14px]", on: "translate-x-[12px]" },
} as const;

export function SettingsSwitch({ checked, onCheckedChange, label, size = "default", disabled = false }: SettingsSwitchProps) {
  const measure = SIZES[size];
  return (
    <button
      type="button"
      role="switch"
      aria-checked={checked}
      aria-label={label}
      disabled={disabled}
      onClick={() => onCheckedChange(!checked)}
      className={cn(
        "relative inline-flex shrink-0 items-center rounded-full p-[2px] transition-colors outline-none",
        "focus-visible:ring-2 focus-visible:ring-ink/35 disabled:opacity-40",
        measure.track,
        checked ? "bg-tint-green" : "bg-ink/16",
      )}
    >
      <span
        aria-hidden
        className={cn(
          "rounded-full bg-content-light shadow-[0_1px_2px_rgba(0,0,0,0.3)] transition-transform motion-reduce:transition-none",
          measure.knob,
          checked && measure.on,
        )}
      />
    </button>
  );
}
