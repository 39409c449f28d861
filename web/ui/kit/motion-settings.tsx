// Motion settings that follow the system's reduced-motion preference.
// For now it passes its children through.
import type { ReactNode } from "react";

export function MotionSettings({ children }: { children: ReactNode }) {
  return <>{children}</>;
}
