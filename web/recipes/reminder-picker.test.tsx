// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, expect, test, vi } from "vitest";
import { ReminderPicker } from "./reminder-picker";

afterEach(() => cleanup());

const now = () => new Date(2026, 11, 16, 17, 59); // a Wednesday, local time
const options = () => screen.queryAllByRole("option").map((o) => o.textContent);

test("the presets with their times, and Enter picks the active one after moving down", () => {
  const onPick = vi.fn();
  render(<ReminderPicker reminderAt={null} onPick={onPick} onRemove={vi.fn()} now={now} />);
  expect(options()).toEqual(["Later today6:00 PM", "TomorrowThu 9:00 AM", "This weekendSat 9:00 AM", "Next weekMon 9:00 AM"]);
  const field = screen.getByLabelText("Remind me at", { selector: "input" });
  expect(document.activeElement).toBe(field);
  fireEvent.keyDown(field, { key: "ArrowUp" }); // wraps to the last
  fireEvent.keyDown(field, { key: "Enter" });
  expect(onPick).toHaveBeenCalledWith(new Date(2026, 11, 21, 9));
});

test("a pending reminder adds its time and Remove reminder", () => {
  const onRemove = vi.fn();
  render(<ReminderPicker reminderAt={new Date(2026, 11, 18, 15)} onPick={vi.fn()} onRemove={onRemove} now={now} />);
  expect(screen.getByText("Reminds you Fri 3:00 PM")).toBeTruthy();
  fireEvent.click(screen.getByRole("option", { name: "Remove reminder" }));
  expect(onRemove).toHaveBeenCalledOnce();
});

test.each([
  ["fri 3pm", ["Remind me Fri 3:00 PM"], null],
  ["March 3 2020", [], "That time has already passed."],
  ["qwxz", [], "Quarn can’t read that time."],
])("typing %s", (text, entries, note) => {
  const onPick = vi.fn();
  render(<ReminderPicker reminderAt={new Date(2026, 11, 18, 15)} onPick={onPick} onRemove={vi.fn()} now={now} />);
  fireEvent.change(screen.getByLabelText("Remind me at", { selector: "input" }), { target: { value: text } });
  expect(options()).toEqual(entries);
  if (note) expect(screen.getByText(note)).toBeTruthy();
  else {
    fireEvent.keyDown(screen.getByLabelText("Remind me at", { selector: "input" }), { key: "Enter" });
    expect(onPick).toHaveBeenCalledWith(new Date(2026, 11, 18, 15));
  }
});
