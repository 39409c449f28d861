// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { NoticeToasts } from "./notice-toaster";

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function show(props: Partial<Parameters<typeof NoticeToasts>[0]> = {}) {
  const handlers = { clearNotice: vi.fn(), undo: vi.fn(async () => true) };
  const notice = { tone: "success" as const, title: "Moved to Trash" };
  const view = render(<NoticeToasts notice={notice} canUndo {...handlers} {...props} />);
  act(() => vi.advanceTimersByTime(50));
  return { ...handlers, ...view };
}

test("an undo-able toast offers Undo and stays 6 seconds", () => {
  const { clearNotice } = show();
  expect(screen.getByText("Moved to Trash")).toBeTruthy();
  expect(screen.getByRole("button", { name: "Undo" })).toBeTruthy();
  act(() => vi.advanceTimersByTime(5500));
  expect(clearNotice).not.toHaveBeenCalled();
  act(() => vi.advanceTimersByTime(1000));
  expect(clearNotice).toHaveBeenCalled();
});

test("a plain toast stays 4 seconds", () => {
  const { clearNotice } = show({ canUndo: false });
  expect(screen.queryByRole("button", { name: "Undo" })).toBeNull();
  act(() => vi.advanceTimersByTime(3500));
  expect(clearNotice).not.toHaveBeenCalled();
  act(() => vi.advanceTimersByTime(1000));
  expect(clearNotice).toHaveBeenCalled();
});

test("a loading notice stays until it is replaced, without Undo", () => {
  const { clearNotice, rerender } = show({ notice: { tone: "loading", title: "Moving to Trash…", detail: "2000 items" } });
  expect(screen.getByText("Moving to Trash… 2000 items")).toBeTruthy();
  expect(document.querySelector("[data-notice-working]")).toBeTruthy();
  expect(screen.queryByRole("button", { name: "Undo" })).toBeNull();
  act(() => vi.advanceTimersByTime(60_000));
  expect(clearNotice).not.toHaveBeenCalled();
  rerender(<NoticeToasts notice={{ tone: "success", title: "Moved to Trash", detail: "2000 items" }} canUndo clearNotice={clearNotice} undo={vi.fn(async () => true)} />);
  act(() => vi.advanceTimersByTime(50));
  expect(screen.getByText("Moved to Trash 2000 items")).toBeTruthy();
  expect(screen.queryByText("Moving to Trash… 2000 items")).toBeNull();
  expect(screen.getByRole("button", { name: "Undo" })).toBeTruthy();
});

test("an error stays 8 seconds with Dismiss", () => {
  const { clearNotice } = show({ notice: { tone: "error", title: "Couldn’t copy", description: "Quarn couldn’t reach the clipboard. Try again." } });
  expect(screen.getByRole("button", { name: "Dismiss" })).toBeTruthy();
  act(() => vi.advanceTimersByTime(7500));
  expect(clearNotice).not.toHaveBeenCalled();
  act(() => vi.advanceTimersByTime(1000));
  expect(clearNotice).toHaveBeenCalled();
});

test("Ctrl+Z undoes while the undo toast shows, never in a text field, never after it closed", () => {
  const { undo } = show();
  const field = document.createElement("textarea");
  document.body.append(field);
  fireEvent.keyDown(field, { key: "z", ctrlKey: true });
  expect(undo).not.toHaveBeenCalled();
  fireEvent.keyDown(window, { key: "z", ctrlKey: true, shiftKey: true });
  expect(undo).not.toHaveBeenCalled();
  fireEvent.keyDown(window, { key: "z", ctrlKey: true });
  expect(undo).toHaveBeenCalledTimes(1);
  fireEvent.keyDown(window, { key: "z", ctrlKey: true });
  expect(undo).toHaveBeenCalledTimes(1);
});

test("Ctrl+Z does nothing for a toast without undo", () => {
  const { undo } = show({ canUndo: false });
  fireEvent.keyDown(window, { key: "z", ctrlKey: true });
  expect(undo).not.toHaveBeenCalled();
});

test("each notice shows only its own text and buttons: an error after an undo-able success, then a plain success", () => {
  const handlers = { clearNotice: vi.fn(), undo: vi.fn(async () => true) };
  const view = render(<NoticeToasts notice={{ tone: "success", title: "Archived" }} canUndo {...handlers} />);
  act(() => vi.advanceTimersByTime(50));
  expect(screen.getByRole("button", { name: "Undo" })).toBeTruthy();
  expect(document.querySelector("[data-notice-shortcut]")?.textContent).toBe("Ctrl+Z");
  expect(document.querySelector("[data-notice-countdown]")).toBeTruthy();

  view.rerender(
    <NoticeToasts notice={{ tone: "error", title: "Changes weren’t saved", description: "Couldn't finish saving the file." }} canUndo {...handlers} />,
  );
  for (let i = 0; i < 5; i += 1) act(() => vi.advanceTimersByTime(100));
  expect(screen.queryByText("Archived")).toBeNull();
  expect(screen.getByText("Couldn't finish saving the file.")).toBeTruthy();
  expect(screen.getByRole("button", { name: "Dismiss" })).toBeTruthy();
  expect(screen.queryByRole("button", { name: "Undo" })).toBeNull();
  expect(document.querySelector("[data-notice-shortcut]")).toBeNull();
  // Ctrl+Z under an error does not undo the earlier change.
  fireEvent.keyDown(window, { key: "z", ctrlKey: true });
  expect(handlers.undo).not.toHaveBeenCalled();
  // Replacing a toast is no dismissal of the new notice.
  expect(handlers.clearNotice).not.toHaveBeenCalled();

  view.rerender(<NoticeToasts notice={{ tone: "success", title: "Added to Favorites" }} canUndo={false} {...handlers} />);
  for (let i = 0; i < 5; i += 1) act(() => vi.advanceTimersByTime(100));
  expect(screen.getByText("Added to Favorites")).toBeTruthy();
  expect(screen.queryByText("Changes weren’t saved")).toBeNull();
  expect(screen.queryByText("Couldn't finish saving the file.")).toBeNull();
  expect(screen.queryByRole("button", { name: "Dismiss" })).toBeNull();
  expect(screen.queryByRole("button", { name: "Undo" })).toBeNull();
  // The plain toast keeps its own 4 seconds.
  act(() => vi.advanceTimersByTime(3000));
  expect(handlers.clearNotice).not.toHaveBeenCalled();
  act(() => vi.advanceTimersByTime(1000));
  expect(handlers.clearNotice).toHaveBeenCalledTimes(1);
});
