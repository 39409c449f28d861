// @vitest-environment happy-dom
// The quote page's column and the "Copy with credit" section.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, expect, test, vi } from "vitest";
import { CopyWithCredit, QuotePage } from "./quote-page";

afterEach(() => cleanup());

test("a German quote's translation is headed by its language; without a code only the translation shows", () => {
  const { container, rerender } = render(<QuotePage quote={{ text: "Alles fließt.", language: "de", translation: "Everything flows." }} />);
  const block = container.querySelector("[data-quote-translation]")!;
  expect(block.textContent).toBe("From the GermanEverything flows.");
  rerender(<QuotePage quote={{ text: "Alles fließt.", translation: "Everything flows." }} />);
  expect(container.querySelector("[data-quote-translation]")!.textContent).toBe("Everything flows.");
});

test("typing a name with blanks and leaving the field hands on the trimmed name; clearing it removes by", () => {
  const changes: unknown[] = [];
  render(<QuotePage quote={{ text: "Words.", by: "Old" }} onChange={(quote) => changes.push(quote)} />);
  const field = screen.getByLabelText("Who said it");
  fireEvent.change(field, { target: { value: "  Ada  " } });
  fireEvent.blur(field, { target: { value: "  Ada  " } });
  fireEvent.change(field, { target: { value: "" } });
  expect(changes).toEqual([{ text: "Words.", by: "  Ada  " }, { text: "Words.", by: "Ada" }, { text: "Words." }]);
});

test("Copy with credit copies the whole credited text", async () => {
  const writeText = vi.fn(async () => {});
  render(<CopyWithCredit quote={{ text: "The best way out is always through.", by: "Robert Frost", work: "A Servant to Servants" }} writeText={writeText} />);
  await act(async () => void fireEvent.click(screen.getByRole("button", { name: "Copy with credit" })));
  expect(writeText).toHaveBeenCalledWith("“The best way out is always through.”\n— Robert Frost, A Servant to Servants");
});

test("a quote without speaker or work is credited as its words in curly quotes", async () => {
  const writeText = vi.fn(async () => {});
  render(<CopyWithCredit quote={{ text: "Less, but better." }} writeText={writeText} />);
  await act(async () => void fireEvent.click(screen.getByRole("button", { name: "Copy with credit" })));
  expect(writeText).toHaveBeenCalledWith("“Less, but better.”");
});
