// The tooltips of a window and the delay before one shows.
// For now it passes its children through.
import type { ReactNode } from "react";

export const TOOLTIP_DELAY_MS = 450;

export interface TooltipProviderProps {
  delayDuration?: number;
  children: ReactNode;
}

export function TooltipProvider({ children }: TooltipProviderProps) {
  return <>{children}</>;
}
