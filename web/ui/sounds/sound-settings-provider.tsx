// The user-interface sounds of a page, switched on or off by the sounds setting.
// For now it passes its children through; the sound engine comes later.
import type { ReactNode } from "react";

export interface SoundSettingsProviderProps {
  enabled?: boolean;
  children: ReactNode;
}

export function SoundSettingsProvider({ children }: SoundSettingsProviderProps) {
  return <>{children}</>;
}
