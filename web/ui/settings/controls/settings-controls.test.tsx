// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, test, vi } from "vitest";
import { SettingsSelect, SettingsSwitch, SettingsTextField } from ".";

afterEach(() => cleanup());

function field(value = "stored") {
  const onCommit = vi.fn();
  const view = render(<SettingsTextField aria-label="Name" value={value} onCommit={onCommit} />);
  const input = screen.getByRole("textbox", { name: "Name" }) as HTMLInputElement;
  return { ...view, input, onCommit };
}

describe("settings text field", () => {
  test("keeps its text while typing and commits it when it loses the focus", () => {
    const { input, onCommit } = field();
    input.focus();
    fireEvent.change(input, { target: { value: "typed" } });
    expect(onCommit).not.toHaveBeenCalled();
    expect(input.value).toBe("typed");
    fireEvent.blur(input);
    expect(onCommit).toHaveBeenCalledWith("typed");
  });

  test("Enter takes the focus away, which commits", () => {
    const { input, onCommit } = field();
    input.focus();
    fireEvent.change(input, { target: { value: "typed" } });
    fireEvent.keyDown(input, { key: "Enter" });
    expect(document.activeElement).not.toBe(input);
    expect(onCommit).toHaveBeenCalledWith("typed");
  });

  test("Escape returns to the stored value without committing and the key goes no further", () => {
    const outer = vi.fn();
    document.addEventListener("keydown", outer);
    const { input, onCommit } = field();
    input.focus();
    fireEvent.change(input, { target: { value: "typed" } });
    fireEvent.keyDown(input, { key: "Escape" });
    expect(input.value).toBe("stored");
    expect(onCommit).not.toHaveBeenCalled();
    expect(outer).not.toHaveBeenCalled();
    document.removeEventListener("keydown", outer);
  });

  test("an unchanged text is not committed, and a new stored value shows while not editing", () => {
    const { input, onCommit, rerender } = field();
    input.focus();
    fireEvent.blur(input);
    expect(onCommit).not.toHaveBeenCalled();
    rerender(<SettingsTextField aria-label="Name" value="fresh" onCommit={onCommit} />);
    expect(input.value).toBe("fresh");
  });
});

describe("settings select and switch", () => {
  test("the select shows the chosen option's label", () => {
    render(
      <SettingsSelect
        label="Model"
        value="b"
        options={[
          { value: "a", label: "Alpha" },
          { value: "b", label: "Beta", note: "75 MB" },
        ]}
        onValueChange={() => {}}
      />,
    );
    expect(screen.getByRole("button", { name: "Model" }).textContent).toBe("Beta");
  });

  test("the switch flips its value", () => {
    const onCheckedChange = vi.fn();
    render(<SettingsSwitch label="Sounds" checked onCheckedChange={onCheckedChange} />);
    const control = screen.getByRole("switch", { name: "Sounds" });
    expect(control.getAttribute("aria-checked")).toBe("true");
    fireEvent.click(control);
    expect(onCheckedChange).toHaveBeenCalledWith(false);
  });
});
