// A spinner: nine bars round a circle whose fade runs round it.
import type { CSSProperties } from "react";
import { cn } from "./class-names";

export const SPINNER_SIZES = { sm: 14, md: 18, lg: 24 } as const;

export interface SpinnerProps {
  size?: keyof typeof SPINNER_SIZES | number;
  label?: string;
  durationMs?: number;
  hidden?: boolean;
  className?: string;
}

export interface SpinnerBar {
  width: number;
  length: number;
  inset: number;
  rotation: number;
  opacity: number;
  delayMs: number;
}

const BARS = 9;

export function spinnerBars(size: number, durationMs: number): SpinnerBar[] {
  return Array.from({ length: BARS }, (_, i) => ({
    width: Math.max(1, 0.06 * size),
    length: Math.max(5, 0.38 * size),
    inset: 0.04 * size,
    rotation: i * 40,
    opacity: 1 - (0.82 * i) / BARS,
    delayMs: -((BARS - i) / BARS) * durationMs,
  }));
}

export function Spinner({ size = "md", label = "Loading", durationMs = 1000, hidden = false, className }: SpinnerProps) {
  const px = typeof size === "number" ? size : SPINNER_SIZES[size];
  return (
    <span
      {...(hidden ? { "aria-hidden": true } : { role: "status", "aria-label": label })}
      className={cn("relative inline-block shrink-0", className)}
      style={{ width: px, height: px }}
    >
      {spinnerBars(px, durationMs).map((bar) => (
        <span
          key={bar.rotation}
          className="absolute inset-0"
          style={{ transform: `rotate(${bar.rotation}deg)` } as CSSProperties}
        >
          <span
            className="absolute left-1/2 animate-activity-bar-fade rounded-full bg-current motion-reduce:animate-none"
            style={{
              top: bar.inset,
              width: bar.width,
              height: bar.length,
              marginLeft: -bar.width / 2,
              opacity: bar.opacity,
              animationDuration: `${durationMs}ms`,
              animationDelay: `${bar.delayMs}ms`,
            }}
          />
        </span>
      ))}
    </span>
  );
}
