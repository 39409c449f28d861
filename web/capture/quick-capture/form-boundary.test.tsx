// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, expect, test, vi } from "vitest";
import { FormBoundary } from "./form-boundary";

afterEach(() => cleanup());

test.each([
  [true, "What you wrote is kept: nothing was lost."],
  [false, "Nothing was lost."],
])("a form that throws leaves the frame a notice (draft kept: %s), and Try again mounts it anew", (draftKept, notice) => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  let fails = true;
  function Form() {
    if (fails) throw new Error("broken editor");
    return <p>the form</p>;
  }
  render(
    <FormBoundary draftKept={draftKept}>
      <Form />
    </FormBoundary>,
  );
  expect(screen.getByRole("alert").textContent).toContain(notice);
  fails = false;
  act(() => fireEvent.click(screen.getByRole("button", { name: "Try again" })));
  expect(screen.getByText("the form")).toBeTruthy();
});
