// Motion settings: every spring and transition follows the system's reduced-motion preference.
import { MotionConfig } from "motion/react";
import type { ReactNode } from "react";

/** Panels that slide in from the side (the inspector); the sidebar's width uses the same curve. */
export const panelTween = { type: "tween", duration: 0.24, ease: [0.32, 0.72, 0, 1] } as const;

export function MotionSettings({ children }: { children: ReactNode }) {
  return <MotionConfig reducedMotion="user">{children}</MotionConfig>;
}
