// Cook mode's rules: the keys, the step of a scroll offset and the clamped step.

export type CookModeKeyAction = "next" | "previous" | "leave" | "timer";

export function cookModeKeyAction(event: { key: string; metaKey?: boolean; ctrlKey?: boolean; altKey?: boolean; isComposing?: boolean }): CookModeKeyAction | null {
  if (event.metaKey || event.ctrlKey || event.altKey || event.isComposing) return null;
  switch (event.key) {
    case "ArrowDown":
    case "ArrowRight":
      return "next";
    case "ArrowUp":
    case "ArrowLeft":
      return "previous";
    case "Escape":
      return "leave";
    case "t":
    case "T":
      return "timer";
    default:
      return null;
  }
}

export function clampStep(step: number, count: number): number {
  return Math.min(Math.max(1, count), Math.max(1, Math.round(step)));
}

/** round(offset / section height) + 1, within the steps. */
export function stepOfScroll(offset: number, sectionHeight: number, count: number): number {
  if (!(sectionHeight > 0)) return 1;
  return clampStep(Math.round(offset / sectionHeight) + 1, count);
}
