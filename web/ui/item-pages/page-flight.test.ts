import { describe, expect, test } from "vitest";
import { awayTarget, CLOSE_TO_CARD, flightFromCard, isBoxVisible, OPEN_FROM_CARD, PAGE_FADE, shownTarget } from "./page-flight";

const container = { left: 200, top: 40, width: 1000, height: 800 };

describe("the page's flight from the card", () => {
  test.each([
    ["a card in the middle of the container", { left: 600, top: 340, width: 200, height: 200 }, { x: 0, y: 0, scale: 0.2, borderRadius: 70 }],
    ["a card at the top left", { left: 200, top: 40, width: 250, height: 300 }, { x: -375, y: -250, scale: 0.25, borderRadius: 56 }],
    ["a card as wide as the container", { left: 200, top: 640, width: 1000, height: 400 }, { x: 0, y: 400, scale: 1, borderRadius: 14 }],
  ])("%s", (_case, card, flight) => {
    const found = flightFromCard(card, container)!;
    expect(found.x).toBeCloseTo(flight.x);
    expect(found.y).toBeCloseTo(flight.y);
    expect(found.scale).toBeCloseTo(flight.scale);
    expect(found.borderRadius).toBeCloseTo(flight.borderRadius);
  });

  test("a card without a size gives no flight", () => {
    expect(flightFromCard({ left: 0, top: 0, width: 0, height: 0 }, container)).toBeNull();
  });

  const area = { left: 0, top: 100, width: 800, height: 600 };
  test.each([
    ["inside shows", { left: 10, top: 200, width: 200, height: 200 }, true],
    ["half above the top shows", { left: 10, top: 0, width: 200, height: 200 }, true],
    ["scrolled out above does not show", { left: 10, top: -150, width: 200, height: 200 }, false],
    ["scrolled out below does not show", { left: 10, top: 700, width: 200, height: 200 }, false],
    ["without a height does not show", { left: 10, top: 300, width: 200, height: 0 }, false],
  ])("a card %s", (_case, card, visible) => {
    expect(isBoxVisible(card, area)).toBe(visible);
  });
});

describe("the page's targets", () => {
  const flight = { x: 10, y: 20, scale: 0.25, borderRadius: 56 };

  test("away over a card: transparent at the card, going back in 0.26 s with the fade after 0.08 s", () => {
    expect(awayTarget(flight, false)).toEqual({ ...flight, opacity: 0, transition: CLOSE_TO_CARD });
    expect(CLOSE_TO_CARD).toEqual({ duration: 0.26, ease: [0.4, 0, 0.2, 1], opacity: { duration: 0.18, delay: 0.08 } });
  });

  test("without a card the page fades from 96 % in 0.2 s", () => {
    expect(awayTarget(null, false)).toEqual({ x: 0, y: 0, scale: 0.96, borderRadius: 0, opacity: 0, transition: PAGE_FADE });
    expect(shownTarget(false, false).transition).toEqual({ duration: 0.2 });
  });

  test("from a card the page reaches its place in 0.32 s, opaque in 0.14 s", () => {
    expect(shownTarget(true, false)).toEqual({ x: 0, y: 0, scale: 1, borderRadius: 0, opacity: 1, transition: OPEN_FROM_CARD });
    expect(OPEN_FROM_CARD).toEqual({ duration: 0.32, ease: [0.16, 1, 0.3, 1], opacity: { duration: 0.14 } });
  });

  test("with reduced motion the page only fades, at once, even from a card", () => {
    expect(awayTarget(flight, true)).toEqual({ opacity: 0, transition: { duration: 0 } });
    expect(shownTarget(true, true)).toEqual({ opacity: 1, transition: { duration: 0 } });
  });
});
