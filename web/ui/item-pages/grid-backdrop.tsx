// The faint graph paper behind viewers: small crosses every 24 points, larger ones every 120,
// fading in the middle, with ruler ticks along the top and left edges every 8 points.
import { useId, type ReactNode } from "react";
import { cn } from "../kit/class-names";

function Paper() {
  const id = useId().replace(/:/g, "");
  return (
    <svg aria-hidden className="pointer-events-none absolute inset-0 size-full text-ink" data-grid-backdrop>
      <defs>
        <pattern id={`${id}-small`} width="24" height="24" patternUnits="userSpaceOnUse">
          <path d="M12 10v4M10 12h4" stroke="currentColor" strokeOpacity="0.14" strokeWidth="1" />
        </pattern>
        <pattern id={`${id}-large`} width="120" height="120" patternUnits="userSpaceOnUse">
          <path d="M60 54v12M54 60h12" stroke="currentColor" strokeOpacity="0.22" strokeWidth="1" />
        </pattern>
        <pattern id={`${id}-ticks-x`} width="40" height="10" patternUnits="userSpaceOnUse">
          <path d="M0.5 0v10M8.5 0v5M16.5 0v5M24.5 0v5M32.5 0v5" stroke="currentColor" strokeOpacity="0.2" strokeWidth="1" />
        </pattern>
        <pattern id={`${id}-ticks-y`} width="10" height="40" patternUnits="userSpaceOnUse">
          <path d="M0 0.5h10M0 8.5h5M0 16.5h5M0 24.5h5M0 32.5h5" stroke="currentColor" strokeOpacity="0.2" strokeWidth="1" />
        </pattern>
        <radialGradient id={`${id}-fade`}>
          <stop offset="22%" stopColor="black" />
          <stop offset="78%" stopColor="white" />
        </radialGradient>
        <mask id={`${id}-mask`}>
          <rect width="100%" height="100%" fill={`url(#${id}-fade)`} />
        </mask>
      </defs>
      <g mask={`url(#${id}-mask)`}>
        <rect width="100%" height="100%" fill={`url(#${id}-small)`} />
        <rect width="100%" height="100%" fill={`url(#${id}-large)`} />
      </g>
      <rect width="100%" height="10" fill={`url(#${id}-ticks-x)`} />
      <rect width="10" height="100%" fill={`url(#${id}-ticks-y)`} />
    </svg>
  );
}

export function GridBackdrop({ children, className }: { children: ReactNode; className?: string }) {
  return (
    <div className={cn("relative isolate min-h-full", className)}>
      <Paper />
      <div className="relative flex min-h-full flex-col">{children}</div>
    </div>
  );
}
