// The tooltips of a window and the delay before one shows: none unless a window sets one.
// The main and settings windows set TOOLTIP_DELAY_MS at their roots.
import * as TooltipPrimitive from "@radix-ui/react-tooltip";
import type { ReactNode } from "react";

export const TOOLTIP_DELAY_MS = 450;
/** Tooltips of the collapsed sidebar's items. */
export const SIDEBAR_TOOLTIP_DELAY_MS = 300;

export interface TooltipProviderProps {
  delayDuration?: number;
  children: ReactNode;
}

export function TooltipProvider({ delayDuration = 0, children }: TooltipProviderProps) {
  return <TooltipPrimitive.Provider delayDuration={delayDuration}>{children}</TooltipPrimitive.Provider>;
}
