// The flow's frame and controls: the two-column step layout, the step indicator, the pill
// buttons and the choice lists.
import { motion, useReducedMotion } from "motion/react";
import type { ReactNode } from "react";
import { cn } from "../kit/class-names";
import { Spinner } from "../kit/spinner";
import { stepBars, stepIndicatorLabel } from "./onboarding-rules";

export function StepIndicator({ index }: { index: number }) {
  return (
    <div role="img" aria-label={stepIndicatorLabel(index)} data-step-indicator={stepIndicatorLabel(index)} className="flex gap-1.5">
      {stepBars(index).map((bar, i) => (
        <motion.span
          key={i}
          animate={{ width: bar === "current" ? 22 : 8 }}
          transition={{ type: "spring", stiffness: 420, damping: 32 }}
          className={cn("h-[5px] rounded-full", bar === "current" ? "bg-ink" : bar === "done" ? "bg-ink/45" : "bg-ink/18")}
        />
      ))}
    </div>
  );
}

export interface PillButtonProps {
  children: ReactNode;
  tone?: "primary" | "glass";
  onward?: boolean;
  busy?: boolean;
  disabled?: boolean;
  onClick?: () => void;
  className?: string;
  label?: string;
}

export function PillButton({ children, tone = "primary", onward, busy, disabled, onClick, className, label }: PillButtonProps) {
  return (
    <button
      type="button"
      aria-label={label}
      disabled={disabled}
      onClick={onClick}
      data-pill-tone={tone}
      className={cn(
        "group inline-flex h-11 items-center justify-center gap-2 rounded-full px-5 text-[14px] font-semibold whitespace-nowrap",
        "transition-[background-color,color,opacity,scale] outline-none select-none active:scale-[0.97] motion-reduce:active:scale-100",
        "focus-visible:ring-2 focus-visible:ring-ink/35 disabled:pointer-events-none disabled:opacity-40",
        tone === "primary" ? "bg-primary text-primary-foreground hover:bg-primary/88" : "bg-ink/10 text-ink ring-1 ring-ink/15 hover:ring-ink/16",
        className,
      )}
    >
      {busy ? <Spinner size="sm" /> : null}
      {children}
      {onward ? (
        <svg width={15} height={15} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2.2} strokeLinecap="round" strokeLinejoin="round" aria-hidden="true" className="transition-transform group-hover:translate-x-0.5">
          <path d="M5 12h14M13 6l6 6-6 6" />
        </svg>
      ) : null}
    </button>
  );
}

export interface ChoiceOption<T extends string> {
  value: T;
  title: string;
  detail: string;
  icon: ReactNode;
  unavailable?: string | null;
}

export function ChoiceList<T extends string>({ label, options, value, onChoose }: { label: string; options: ChoiceOption<T>[]; value: T | null; onChoose(value: T): void }) {
  const reduceMotion = useReducedMotion();
  return (
    <div role="radiogroup" aria-label={label} className="flex flex-col gap-2">
      {options.map((option) => {
        const chosen = option.value === value;
        const unavailable = Boolean(option.unavailable);
        return (
          <button
            key={option.value}
            type="button"
            role="radio"
            aria-checked={chosen}
            aria-disabled={unavailable}
            data-choice={option.value}
            onClick={() => !unavailable && onChoose(option.value)}
            className={cn(
              "flex min-h-12 items-center gap-3 rounded-full py-1.5 pr-4 pl-1.5 text-left transition-[background-color,scale]",
              !reduceMotion && "active:scale-[0.98]",
              chosen ? "bg-tint-blue text-content-light" : "bg-ink/6 text-ink ring-1 ring-ink/8",
              unavailable && "cursor-default opacity-45",
            )}
          >
            <span className={cn("flex size-9 shrink-0 items-center justify-center rounded-full", chosen ? "bg-content-light/20" : "bg-ink/6")}>{option.icon}</span>
            <span className="flex min-w-0 flex-1 flex-col">
              <span className="text-[14px] font-semibold">{option.title}</span>
              <span className={cn("text-[12px]", chosen ? "text-content-light" : "text-ink/65")}>{option.unavailable ?? option.detail}</span>
            </span>
            {chosen ? (
              <motion.span
                initial={{ scale: 0 }}
                animate={{ scale: 1 }}
                transition={{ type: "spring", stiffness: 520, damping: 26 }}
                className="flex size-5 items-center justify-center rounded-full bg-content-light text-tint-blue"
                aria-hidden="true"
              >
                <svg width={12} height={12} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={3} strokeLinecap="round" strokeLinejoin="round">
                  <path d="M5 12.5l4.5 4.5L19 7.5" />
                </svg>
              </motion.span>
            ) : null}
          </button>
        );
      })}
    </div>
  );
}

export interface StepLayoutProps {
  index: number;
  title: ReactNode;
  description?: ReactNode;
  body?: ReactNode;
  footer: ReactNode;
  corner?: ReactNode;
  hero: ReactNode;
}

// The two columns of every step; the whole window drags the window.
export function OnboardingStepLayout({ index, title, description, body, footer, corner, hero }: StepLayoutProps) {
  return (
    <div data-onboarding-layout="" className="relative flex h-full bg-desktop-chrome/35">
      <div className="flex w-[500px] shrink-0 flex-col pt-[76px] pr-10 pb-10 pl-14">
        <StepIndicator index={index} />
        <div className="flex flex-1 flex-col justify-center">
          <h1 className="font-desktop-heading text-[34px] leading-[1.08] font-semibold tracking-[-0.04em] text-ink">{title}</h1>
          {description ? <p className="mt-3 text-[14px] leading-[1.55] text-ink/65">{description}</p> : null}
          {body ? <div className="mt-6">{body}</div> : null}
        </div>
        <div className="flex items-center gap-3">{footer}</div>
      </div>
      <div className="relative min-w-0 flex-1 overflow-hidden">{hero}</div>
      {corner ? <div className="absolute top-4 right-5">{corner}</div> : null}
    </div>
  );
}

export function Editorial({ children }: { children: ReactNode }) {
  return <em className="font-editorial font-medium italic">{children}</em>;
}
