// The grid's motions: cards arriving after the list of items changes, cards leaving the list
// while they arrive, and the scatter away from the opened card while an item page is open (and
// the gather back when it closes). With reduced motion every change is immediate.
import type { TargetAndTransition, Transition } from "motion/react";

export const ARRIVAL_MS = 450;

const ARRIVAL_EASE = [0.16, 1, 0.3, 1] as const;
const SCATTER_EASE = [0.2, 0.9, 0.1, 1] as const;

export interface Point {
  x: number;
  y: number;
}

/** How a card looks at rest. */
export const AT_REST: TargetAndTransition = { x: 0, y: 0, scale: 1, opacity: 1, filter: "blur(0px)" };

/** Where an arriving card starts. */
export const ARRIVAL_START: TargetAndTransition = { x: 0, y: 10, scale: 0.96, opacity: 0, filter: "blur(6px)" };

/** 0.12 × the card's distance below the viewport's top in viewport heights (not below 0) + 0.02 × its lane. */
export function arrivalDelay(cardTop: number, viewportTop: number, viewportHeight: number, lane: number): number {
  const below = viewportHeight > 0 ? Math.max(0, (cardTop - viewportTop) / viewportHeight) : 0;
  return 0.12 * below + 0.02 * lane;
}

export function arrivalTransition(delay: number): Transition {
  return {
    default: { duration: 0.32, ease: ARRIVAL_EASE, delay },
    y: { type: "spring", stiffness: 420, damping: 38, delay },
  };
}

/** A card that leaves the list while the cards arrive; at other times a card vanishes at once. */
export const LEAVE_FADING: TargetAndTransition = { opacity: 0, scale: 0.92, filter: "blur(4px)", transition: { duration: 0.18 } };
export const LEAVE_AT_ONCE: TargetAndTransition = { opacity: 0, transition: { duration: 0 } };

export interface ScatterMove {
  x: number;
  y: number;
  /** Seconds. */
  delay: number;
}

/**
 * Moves a card away from the focus along the line from the focus to its centre, by 140 + 0.28 ×
 * the distance (straight up when the distance is at most 1), delayed by min(0.09 s, distance × 0.0002 s).
 */
export function scatterMove(focus: Point, centre: Point): ScatterMove {
  const dx = centre.x - focus.x;
  const dy = centre.y - focus.y;
  const distance = Math.hypot(dx, dy);
  const push = 140 + 0.28 * distance;
  const delay = Math.min(0.09, distance * 0.0002);
  if (distance <= 1) return { x: 0, y: -push, delay };
  return { x: (dx / distance) * push, y: (dy / distance) * push, delay };
}

export function scatteredTarget(move: ScatterMove): TargetAndTransition {
  return {
    x: move.x,
    y: move.y,
    scale: 0.9,
    opacity: 0,
    filter: "blur(4px)",
    transition: { duration: 0.26, ease: SCATTER_EASE, delay: move.delay },
  };
}

/** The opened card hides at once. */
export const FOCUS_HIDDEN: TargetAndTransition = { ...AT_REST, opacity: 0, transition: { duration: 0 } };

/** Back from a scatter: the place and size with a spring, the fade and blur over the spring's time. */
export function gatheredTarget(move: ScatterMove): TargetAndTransition {
  return {
    ...AT_REST,
    transition: {
      default: { type: "spring", stiffness: 380, damping: 30, delay: move.delay },
      opacity: { duration: 0.26, ease: SCATTER_EASE, delay: move.delay },
      filter: { duration: 0.26, ease: SCATTER_EASE, delay: move.delay },
    },
  };
}

/** The opened card fades back in 0.08 s after 0.2 s. */
export const FOCUS_BACK: TargetAndTransition = { ...AT_REST, transition: { duration: 0.08, delay: 0.2 } };

/** The focus of a scatter: the opened card's centre when it is rendered, else the visible area's. */
export function scatterFocus(openedCentre: Point | null, visibleArea: { left: number; top: number; width: number; height: number }): Point {
  return openedCentre ?? { x: visibleArea.left + visibleArea.width / 2, y: visibleArea.top + visibleArea.height / 2 };
}

export const IMMEDIATE: Transition = { duration: 0 };
