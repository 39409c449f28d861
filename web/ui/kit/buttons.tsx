// The two button families: AppButton for sheets and settings, AppSmallButton for toolbars and rows.
import { cva, type VariantProps } from "class-variance-authority";
import { type ButtonHTMLAttributes, forwardRef, type PointerEvent } from "react";
import { cn } from "./class-names";
import { usePressFeedback } from "./press-feedback";

export const appButtonClasses = cva(
  [
    "inline-flex h-10 items-center justify-center gap-2 rounded-[13px] px-4 text-[13px] whitespace-nowrap",
    "transition-[background-color,opacity,scale] outline-none select-none",
    "data-[pressed=true]:scale-[0.97] motion-reduce:data-[pressed=true]:scale-100",
    "focus-visible:ring-2 focus-visible:ring-ink/35 focus-visible:ring-offset-2 focus-visible:ring-offset-toast-surface",
    "disabled:pointer-events-none disabled:opacity-40",
  ],
  {
    variants: {
      tone: {
        quiet: "bg-ink/8 font-medium text-ink hover:bg-ink/12",
        primary: "bg-ink font-semibold text-canvas hover:opacity-90",
        destructive: "bg-destructive font-semibold text-content-light hover:opacity-90",
      },
    },
    defaultVariants: { tone: "quiet" },
  },
);

export const appSmallButtonClasses = cva(
  [
    "inline-flex h-7 items-center justify-center gap-1.5 rounded-[7px] px-3 text-[13px] font-medium whitespace-nowrap",
    "transition-[background-color,opacity] outline-none select-none",
    "focus-visible:ring-2 focus-visible:ring-hud-highlight focus-visible:ring-offset-2 focus-visible:ring-offset-toast-surface",
    "disabled:pointer-events-none disabled:opacity-40",
  ],
  {
    variants: {
      tone: {
        default: "bg-ink/7 text-ink hover:bg-ink/10",
        primary: "bg-tint-blue text-content-light hover:bg-tint-blue/85",
        destructive: "bg-ink/7 text-destructive-text hover:bg-ink/10",
      },
    },
    defaultVariants: { tone: "default" },
  },
);

type ButtonProps = ButtonHTMLAttributes<HTMLButtonElement>;
export type AppButtonProps = ButtonProps & VariantProps<typeof appButtonClasses>;
export type AppSmallButtonProps = ButtonProps & VariantProps<typeof appSmallButtonClasses>;

function chain<E>(own: (event: E) => void, theirs?: (event: E) => void) {
  return (event: E) => {
    theirs?.(event);
    own(event);
  };
}

export const AppButton = forwardRef<HTMLButtonElement, AppButtonProps>(function AppButton(
  { tone, className, type = "button", onPointerDown, onPointerUp, onPointerLeave, ...rest },
  ref,
) {
  const { pressed, handlers } = usePressFeedback();
  return (
    <button
      ref={ref}
      type={type}
      data-pressed={pressed}
      className={cn(appButtonClasses({ tone }), className)}
      onPointerDown={chain<PointerEvent<HTMLButtonElement>>(handlers.onPointerDown, onPointerDown)}
      onPointerUp={chain<PointerEvent<HTMLButtonElement>>(handlers.onPointerUp, onPointerUp)}
      onPointerLeave={chain<PointerEvent<HTMLButtonElement>>(handlers.onPointerLeave, onPointerLeave)}
      {...rest}
    />
  );
});

export const AppSmallButton = forwardRef<HTMLButtonElement, AppSmallButtonProps>(function AppSmallButton(
  { tone, className, type = "button", ...rest },
  ref,
) {
  return <button ref={ref} type={type} className={cn(appSmallButtonClasses({ tone }), className)} {...rest} />;
});
