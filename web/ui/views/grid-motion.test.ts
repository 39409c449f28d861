import { describe, expect, test } from "vitest";
import { arrivalDelay, scatterFocus, scatterMove } from "./grid-motion";

describe("arrival delay", () => {
  test.each([
    // card top, viewport top, viewport height, lane, delay
    [0, 0, 800, 0, 0],
    [400, 0, 800, 0, 0.06],
    [800, 0, 800, 2, 0.16],
    [1200, 400, 800, 1, 0.14],
    // above the viewport's top counts as 0
    [100, 500, 800, 3, 0.06],
  ])("a card at %d with the viewport at %d (%d high) in lane %d waits %d s", (top, viewportTop, height, lane, delay) => {
    expect(arrivalDelay(top, viewportTop, height, lane)).toBeCloseTo(delay, 10);
  });
});

describe("scatter", () => {
  test.each([
    // focus, centre, x, y, delay
    [{ x: 0, y: 0 }, { x: 100, y: 0 }, 168, 0, 0.02],
    [{ x: 0, y: 0 }, { x: 0, y: -300 }, 0, -224, 0.06],
    [{ x: 0, y: 0 }, { x: 300, y: 400 }, (3 / 5) * 280, (4 / 5) * 280, 0.09],
    // straight up at a distance of at most 1
    [{ x: 50, y: 50 }, { x: 50, y: 50 }, 0, -140, 0],
    [{ x: 0, y: 0 }, { x: 1, y: 0 }, 0, -140.28, 0.0002],
    // the delay is at most 0.09 s
    [{ x: 0, y: 0 }, { x: 0, y: 2000 }, 0, 700, 0.09],
  ])("from %o a card centred at %o moves by (%d, %d) after %d s", (focus, centre, x, y, delay) => {
    const move = scatterMove(focus, centre);
    expect(move.x).toBeCloseTo(x, 6);
    expect(move.y).toBeCloseTo(y, 6);
    expect(move.delay).toBeCloseTo(delay, 10);
  });

  test("the focus is the opened card's centre when it is rendered, else the visible area's", () => {
    const area = { left: 0, top: 1000, width: 900, height: 800 };
    expect(scatterFocus({ x: 10, y: 20 }, area)).toEqual({ x: 10, y: 20 });
    expect(scatterFocus(null, area)).toEqual({ x: 450, y: 1400 });
  });
});
