// @vitest-environment happy-dom
import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, expect, test, vi } from "vitest";
import { NoteField } from "./note-field";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function typeInto(surface: HTMLElement, text: string) {
  // Tiptap keeps its editor on the surface element; inserting at the cursor stands in for keystrokes.
  const editor = (surface as unknown as { editor?: { commands: { insertContent(text: string): boolean } } }).editor;
  if (!editor) throw new Error("no editor on the surface");
  act(() => void editor.commands.insertContent(text));
}

test("a note closed within 600 ms of typing is still saved, once", () => {
  vi.useFakeTimers();
  const onSave = vi.fn();
  const { unmount } = render(<NoteField value="" onSave={onSave} />);
  const surface = screen.getByRole("textbox", { name: "Note" });
  expect(surface.querySelector("[data-placeholder]")?.getAttribute("data-placeholder")).toBe("What made you keep this?");
  typeInto(surface, "Kept for the recipe");
  act(() => vi.advanceTimersByTime(300));
  expect(onSave).not.toHaveBeenCalled();
  unmount();
  expect(onSave).toHaveBeenCalledTimes(1);
  expect(onSave).toHaveBeenCalledWith("Kept for the recipe");
});

test("the text is saved 600 ms after the last change and the section says Saved for 1,600 ms", async () => {
  vi.useFakeTimers();
  const onSave = vi.fn(async () => {});
  render(<NoteField value="" onSave={onSave} />);
  const surface = screen.getByRole("textbox", { name: "Note" });
  typeInto(surface, "A");
  act(() => vi.advanceTimersByTime(400));
  typeInto(surface, "B");
  act(() => vi.advanceTimersByTime(599));
  expect(onSave).not.toHaveBeenCalled();
  await act(async () => vi.advanceTimersByTime(1));
  expect(onSave).toHaveBeenCalledWith("AB");
  expect(screen.getByRole("status").textContent).toBe("Saved");
  await act(async () => vi.advanceTimersByTime(1_600));
  expect(screen.queryByRole("status")).toBeNull();
});

test("the saved text coming back while more is typed does not replace what was typed", async () => {
  vi.useFakeTimers();
  const onSave = vi.fn(async () => {});
  const { rerender } = render(<NoteField value="" onSave={onSave} />);
  const surface = screen.getByRole("textbox", { name: "Note" });
  typeInto(surface, "First");
  await act(async () => vi.advanceTimersByTime(600));
  typeInto(surface, " and more");
  rerender(<NoteField value="First" onSave={onSave} />);
  expect(surface.textContent).toBe("First and more");
  rerender(<NoteField value="Changed in another window" onSave={onSave} />);
  expect(surface.textContent).toBe("First and more");
  await act(async () => vi.advanceTimersByTime(600));
  expect(onSave).toHaveBeenLastCalledWith("First and more");
  rerender(<NoteField value="Changed in another window" onSave={onSave} />);
  rerender(<NoteField value="Changed again elsewhere" onSave={onSave} />);
  expect(surface.textContent).toBe("Changed again elsewhere");
});
