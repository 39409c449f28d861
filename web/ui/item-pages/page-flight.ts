// The page's flight from the opened card and back: where the page starts (over the card, at its
// width, its corners rounded to the card's 14 points) and how it moves. Without a visible card the
// page fades from 96 %; with reduced motion it only fades, at once.
import type { TargetAndTransition, Transition } from "motion/react";

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface Flight {
  x: number;
  y: number;
  scale: number;
  borderRadius: number;
}

const CARD_RADIUS = 14;

/** The page offset by the distance between the card's centre and the container's, scaled to the card's width. */
export function flightFromCard(card: Box, container: Box): Flight | null {
  if (!(card.width > 0) || !(container.width > 0)) return null;
  const scale = card.width / container.width;
  return {
    x: card.left + card.width / 2 - (container.left + container.width / 2),
    y: card.top + card.height / 2 - (container.top + container.height / 2),
    scale,
    borderRadius: CARD_RADIUS / scale,
  };
}

/** Whether any of the card shows in the visible area. */
export function isBoxVisible(card: Box, area: Box): boolean {
  return card.width > 0 && card.height > 0 && card.left < area.left + area.width && card.left + card.width > area.left && card.top < area.top + area.height && card.top + card.height > area.top;
}

export const OPEN_FROM_CARD: Transition = { duration: 0.32, ease: [0.16, 1, 0.3, 1], opacity: { duration: 0.14 } };
export const CLOSE_TO_CARD: Transition = { duration: 0.26, ease: [0.4, 0, 0.2, 1], opacity: { duration: 0.18, delay: 0.08 } };
export const PAGE_FADE: Transition = { duration: 0.2 };
export const AT_ONCE: Transition = { duration: 0 };

/** Where the page is while away: over the card, else faded at 96 %; with reduced motion only faded. */
export function awayTarget(flight: Flight | null, reduced: boolean): TargetAndTransition {
  if (reduced) return { opacity: 0, transition: AT_ONCE };
  if (flight) return { ...flight, opacity: 0, transition: CLOSE_TO_CARD };
  return { x: 0, y: 0, scale: 0.96, borderRadius: 0, opacity: 0, transition: PAGE_FADE };
}

/** The page in its place, reached on the flight from the card or on the fade. */
export function shownTarget(fromCard: boolean, reduced: boolean): TargetAndTransition {
  if (reduced) return { opacity: 1, transition: AT_ONCE };
  return { x: 0, y: 0, scale: 1, borderRadius: 0, opacity: 1, transition: fromCard ? OPEN_FROM_CARD : PAGE_FADE };
}

/** The opened card's flight, when the card is drawn in the grid and any of it shows. */
export function cardFlight(itemId: string, container: Element, root: ParentNode = document): Flight | null {
  const card = root.querySelector(`[data-grid-item="${CSS.escape(itemId)}"]`);
  const grid = card?.closest("[data-item-grid]");
  if (!card || !grid) return null;
  const box = card.getBoundingClientRect();
  if (!isBoxVisible(box, grid.getBoundingClientRect())) return null;
  return flightFromCard(box, container.getBoundingClientRect());
}
