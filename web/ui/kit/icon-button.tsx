// A round icon button whose label is both its accessible name and its tooltip. Keyboard focus
// does not open the tooltip; hovering does.
import { cva } from "class-variance-authority";
import { type ButtonHTMLAttributes, forwardRef, type ReactNode } from "react";
import { cn } from "./class-names";
import { usePressFeedback } from "./press-feedback";
import { AppTooltip } from "./tooltip";

export const iconButtonClasses = cva(
  [
    "inline-flex shrink-0 items-center justify-center rounded-full border outline-none select-none",
    "transition-[background-color,border-color,color,scale]",
    "data-[pressed=true]:scale-[0.97] motion-reduce:data-[pressed=true]:scale-100",
    "disabled:pointer-events-none disabled:opacity-30",
  ],
  {
    variants: {
      variant: {
        plain: "border-current/10 bg-current/5 hover:bg-current/10 focus-visible:bg-current/10",
        inset: [
          "border-ink/15 bg-ink/5 text-ink/75 shadow-[inset_0_1px_2px_rgb(0_0_0/0.12)]",
          "hover:border-ink/25 hover:bg-ink/10 hover:text-ink focus-visible:border-ink/25 focus-visible:text-ink",
        ],
      },
      size: { regular: "", compact: "size-8 [&_svg]:size-[15px]" },
    },
    compoundVariants: [
      { variant: "plain", size: "regular", className: "size-9 [&_svg]:size-4" },
      { variant: "inset", size: "regular", className: "size-10 [&_svg]:size-4" },
    ],
    defaultVariants: { variant: "plain", size: "regular" },
  },
);

export interface IconButtonProps extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, "children"> {
  label: string;
  variant?: "plain" | "inset";
  size?: "regular" | "compact";
  children: ReactNode;
  tooltipSide?: "top" | "right" | "bottom" | "left";
}

export const IconButton = forwardRef<HTMLButtonElement, IconButtonProps>(function IconButton(
  { label, variant, size, className, type = "button", children, tooltipSide = "bottom", onPointerDown, onPointerUp, onPointerLeave, ...rest },
  ref,
) {
  const { pressed, handlers } = usePressFeedback();
  return (
    <AppTooltip content={label} side={tooltipSide} openOnFocus={false}>
      <button
        ref={ref}
        type={type}
        aria-label={label}
        data-pressed={pressed}
        className={cn(iconButtonClasses({ variant, size }), className)}
        {...rest}
        onPointerDown={(event) => {
          onPointerDown?.(event);
          handlers.onPointerDown();
        }}
        onPointerUp={(event) => {
          onPointerUp?.(event);
          handlers.onPointerUp();
        }}
        onPointerLeave={(event) => {
          onPointerLeave?.(event);
          handlers.onPointerLeave();
        }}
      >
        {children}
      </button>
    </AppTooltip>
  );
});
