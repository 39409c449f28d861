// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, expect, test, vi } from "vitest";
import { ColourGrid } from "./library-header";

afterEach(cleanup);

const props = () => ({ pills: [], saved: [{ hex: "#123456", label: "#123456" }], onTogglePill: vi.fn(), onSaveColour: vi.fn(), onRemoveSaved: vi.fn() });

test("the filters panel's colours end in an Add colour entry that opens the colour picker with its well", () => {
  const colours = props();
  render(<ColourGrid {...colours} addEntry />);
  expect(screen.queryByLabelText("Add custom colour")).toBeNull();
  fireEvent.click(screen.getByRole("button", { name: "Add colour" }));
  const well = screen.getByLabelText("Add custom colour").querySelector("input")!;
  expect(well.value).toBe("#5e86c7");
  fireEvent.change(well, { target: { value: "#aa0000" } });
  expect(colours.onSaveColour).toHaveBeenCalledWith("#aa0000");
  expect(screen.getAllByRole("button", { name: "Remove saved colour #123456" }).length).toBeGreaterThan(0);
});

test("the colour picker itself ends in the Add custom colour well", () => {
  render(<ColourGrid {...props()} />);
  expect(screen.getByLabelText("Add custom colour")).not.toBeNull();
  expect(screen.queryByRole("button", { name: "Add colour" })).toBeNull();
});
