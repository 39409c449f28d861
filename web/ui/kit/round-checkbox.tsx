// A round checkbox: a circle outline that fills with the current colour and shows a check mark.
import { motion } from "motion/react";
import { cn } from "./class-names";
import { usePressFeedback } from "./press-feedback";

export const ROUND_CHECKBOX_SIZES = { sm: 20, md: 25, lg: 30 } as const;

export interface RoundCheckboxProps {
  checked: boolean;
  onCheckedChange?: (checked: boolean) => void;
  label: string;
  size?: keyof typeof ROUND_CHECKBOX_SIZES;
  readOnly?: boolean;
  className?: string;
}

function Mark({ checked, px }: { checked: boolean; px: number }) {
  return (
    <motion.svg
      width={px}
      height={px}
      viewBox="0 0 24 24"
      aria-hidden
      initial={false}
      animate={checked ? { scale: [1, 1.1, 1] } : { scale: 1 }}
      transition={{ duration: 0.3 }}
    >
      {checked ? (
        <>
          <circle cx="12" cy="12" r="11" fill="currentColor" />
          <path
            d="M7.5 12.5l3 3l6 -6.5"
            fill="none"
            stroke="var(--color-canvas)"
            strokeWidth="2.2"
            strokeLinecap="round"
            strokeLinejoin="round"
          />
        </>
      ) : (
        <circle cx="12" cy="12" r="10.25" fill="none" stroke="var(--color-muted)" strokeOpacity="0.65" strokeWidth="1.5" />
      )}
    </motion.svg>
  );
}

export function RoundCheckbox({ checked, onCheckedChange, label, size = "md", readOnly = false, className }: RoundCheckboxProps) {
  const px = ROUND_CHECKBOX_SIZES[size];
  const { pressed, handlers } = usePressFeedback();
  if (readOnly) {
    return (
      <span className={cn("relative inline-flex shrink-0", className)}>
        <span role="img" aria-hidden>
          <Mark checked={checked} px={px} />
        </span>
        <input type="checkbox" className="sr-only" checked={checked} disabled readOnly aria-label={label} tabIndex={-1} />
      </span>
    );
  }
  return (
    <button
      type="button"
      role="checkbox"
      aria-checked={checked}
      aria-label={label}
      data-pressed={pressed}
      onClick={() => onCheckedChange?.(!checked)}
      onPointerDown={handlers.onPointerDown}
      onPointerUp={handlers.onPointerUp}
      onPointerLeave={handlers.onPointerLeave}
      className={cn(
        "inline-flex shrink-0 items-center justify-center rounded-full outline-none transition-transform",
        "focus-visible:ring-2 focus-visible:ring-ink/35 data-[pressed=true]:scale-[0.97]",
        className,
      )}
    >
      <Mark checked={checked} px={px} />
    </button>
  );
}
