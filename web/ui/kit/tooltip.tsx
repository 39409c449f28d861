// The application's tooltip: a small bubble on `toast-surface` with an arrow.
import * as TooltipPrimitive from "@radix-ui/react-tooltip";
import type { ReactNode } from "react";
import { cn } from "./class-names";

export const TOOLTIP_BUBBLE_CLASSES = cn(
  "z-50 max-w-72 rounded-[9px] font-desktop bg-toast-surface px-2.5 py-1.5 text-[12px] font-medium text-balance text-ink",
  "ring-1 ring-ink/10 select-none",
  "data-[state=delayed-open]:animate-in data-[state=instant-open]:animate-in fade-in-0 zoom-in-95 duration-150",
  "data-[side=bottom]:slide-in-from-top-1 data-[side=top]:slide-in-from-bottom-1",
  "data-[side=left]:slide-in-from-right-1 data-[side=right]:slide-in-from-left-1",
  "motion-reduce:animate-none",
);

export interface AppTooltipProps {
  content: ReactNode;
  children: ReactNode;
  side?: "top" | "right" | "bottom" | "left";
  sideOffset?: number;
  align?: "start" | "center" | "end";
  /** Overrides the provider's delay. */
  delayDuration?: number;
  /** False: keyboard focus on the trigger does not open the tooltip. */
  openOnFocus?: boolean;
  disabled?: boolean;
  className?: string;
}

export function AppTooltip({
  content,
  children,
  side = "top",
  sideOffset = 6,
  align,
  delayDuration,
  openOnFocus = true,
  disabled = false,
  className,
}: AppTooltipProps) {
  if (disabled || content === undefined || content === null || content === "") return <>{children}</>;
  return (
    <TooltipPrimitive.Root delayDuration={delayDuration}>
      <TooltipPrimitive.Trigger
        asChild
        // A prevented focus event skips the primitive's own focus handler, which would open it.
        onFocus={openOnFocus ? undefined : (event) => event.preventDefault()}
      >
        {children}
      </TooltipPrimitive.Trigger>
      <TooltipPrimitive.Portal>
        <TooltipPrimitive.Content
          side={side}
          sideOffset={sideOffset}
          align={align}
          collisionPadding={8}
          className={cn(TOOLTIP_BUBBLE_CLASSES, className)}
        >
          {content}
          <TooltipPrimitive.Arrow className="fill-toast-surface" width={10} height={5} />
        </TooltipPrimitive.Content>
      </TooltipPrimitive.Portal>
    </TooltipPrimitive.Root>
  );
}
