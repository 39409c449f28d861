// The button of the editors and the library window: variants and sizes, a pressed look that lasts
// at least 140 ms, and a loading state that slides a spinner in place of the label.
import { cva, type VariantProps } from "class-variance-authority";
import { type ButtonHTMLAttributes, type FocusEvent, forwardRef, type KeyboardEvent, type PointerEvent } from "react";
import { cn } from "../kit/class-names";
import { usePressFeedback } from "../kit/press-feedback";
import { Spinner } from "../kit/spinner";

export const pressFeedbackButtonClasses = cva(
  [
    "relative inline-flex items-center justify-center gap-2 overflow-hidden rounded-[10px] font-medium whitespace-nowrap select-none outline-none",
    "transition-[background-color,color,opacity,scale] duration-150",
    "data-[pressed=true]:scale-[0.975] motion-reduce:transition-none",
    "focus-visible:ring-2 focus-visible:ring-ink/35 focus-visible:ring-offset-1",
    "disabled:pointer-events-none disabled:opacity-45",
  ],
  {
    variants: {
      variant: {
        primary: "bg-ink text-canvas hover:opacity-90",
        default: "bg-ink text-canvas hover:opacity-90",
        secondary: "bg-ink/8 text-ink hover:bg-ink/12",
        flat: "bg-ink/6 text-ink hover:bg-ink/10",
        "flat-light": "bg-content-light/12 text-content-light hover:bg-content-light/18",
        "flat-destructive": "bg-destructive/10 text-destructive-text hover:bg-destructive/15",
        outline: "border border-ink/15 bg-transparent text-ink hover:bg-ink/5",
        ghost: "bg-transparent text-ink hover:bg-ink/6",
        destructive: "bg-destructive text-content-light hover:opacity-90",
        link: "h-auto bg-transparent px-0 text-tint-blue underline-offset-4 hover:underline",
      },
      size: {
        default: "h-9 px-4 text-[13px]",
        sm: "h-8 px-3 text-[12px]",
        lg: "h-11 px-5 text-[14px]",
        icon: "size-9",
        "icon-sm": "size-8",
        "icon-lg": "size-11",
      },
    },
    defaultVariants: { variant: "primary", size: "default" },
  },
);

export type PressFeedbackButtonProps = ButtonHTMLAttributes<HTMLButtonElement> &
  VariantProps<typeof pressFeedbackButtonClasses> & { loading?: boolean };

export const PressFeedbackButton = forwardRef<HTMLButtonElement, PressFeedbackButtonProps>(function PressFeedbackButton(
  { variant, size, loading = false, disabled, className, children, type = "button", onPointerDown, onPointerUp, onPointerLeave, onKeyDown, onKeyUp, onBlur, ...rest },
  ref,
) {
  const { pressed, press, release } = usePressFeedback();
  const off = disabled || loading;
  return (
    <button
      ref={ref}
      type={type}
      disabled={off}
      aria-busy={loading || undefined}
      data-pressed={pressed}
      data-loading={loading || undefined}
      className={cn(pressFeedbackButtonClasses({ variant, size }), className)}
      onPointerDown={(event: PointerEvent<HTMLButtonElement>) => {
        onPointerDown?.(event);
        if (event.button === 0 && !off) press();
      }}
      onPointerUp={(event: PointerEvent<HTMLButtonElement>) => {
        onPointerUp?.(event);
        release();
      }}
      onPointerLeave={(event: PointerEvent<HTMLButtonElement>) => {
        onPointerLeave?.(event);
        release();
      }}
      onKeyDown={(event: KeyboardEvent<HTMLButtonElement>) => {
        onKeyDown?.(event);
        if ((event.key === " " || event.key === "Enter") && !event.repeat && !off) press();
      }}
      onKeyUp={(event: KeyboardEvent<HTMLButtonElement>) => {
        onKeyUp?.(event);
        if (event.key === " " || event.key === "Enter") release();
      }}
      onBlur={(event: FocusEvent<HTMLButtonElement>) => {
        onBlur?.(event);
        release();
      }}
      {...rest}
    >
      <span className={cn("inline-flex items-center gap-2 transition-[translate,opacity] duration-200 motion-reduce:transition-none", loading && "-translate-y-full opacity-0")}>
        {children}
      </span>
      <span
        aria-hidden={!loading}
        className={cn(
          "absolute inset-0 flex items-center justify-center transition-[translate,opacity] duration-200 motion-reduce:transition-none",
          loading ? "translate-y-0 opacity-100" : "translate-y-full opacity-0",
        )}
      >
        {loading ? <Spinner size="sm" label="Loading" /> : null}
      </span>
    </button>
  );
});
