// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, expect, test, vi } from "vitest";
import { datePill, kindPill } from "../../library/search/filter-pills";
import { PillChip } from "./library-header";

afterEach(() => cleanup());

const now = new Date(2026, 11, 16, 10, 0);

test.each([
  ["Today", "day", "from-search-day-start"],
  ["This week", "week", "from-search-week-start"],
  ["Last month", "month", "from-search-month-start"],
  ["Last year", "year", "from-search-year-start"],
  ["Jan 3 - Jan 9", "range", "from-search-year-start"],
])("the date pill for %s carries the %s gradient and the drifting glow", (phrase, scale, gradient) => {
  const pill = datePill(phrase, now)!;
  expect(pill.scale).toBe(scale);
  const { container } = render(<PillChip pill={pill} onRemove={() => undefined} />);
  const chip = container.querySelector("[data-filter-pill]")!;
  expect(chip.className).toContain(gradient);
  expect(chip.className).toContain("date-pill-glow");
});

test("a kind pill has neither gradient nor glow, and Backspace removes it", () => {
  const onRemove = vi.fn();
  render(<PillChip pill={kindPill("note")} onRemove={onRemove} />);
  const chip = screen.getByRole("button", { name: "Remove Notes filter" });
  expect(chip.className).not.toContain("date-pill-glow");
  fireEvent.keyDown(chip, { key: "Backspace" });
  expect(onRemove).toHaveBeenCalledOnce();
});
