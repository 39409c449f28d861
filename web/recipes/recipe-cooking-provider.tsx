// Cooking sessions and kitchen timers of the main window. For now it passes its children through.
import type { ReactNode } from "react";

export interface RecipeCookingProviderProps {
  onTimerStart?: () => void;
  children: ReactNode;
}

export function RecipeCookingProvider({ children }: RecipeCookingProviderProps) {
  return <>{children}</>;
}
