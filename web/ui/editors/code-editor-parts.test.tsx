// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, test, vi } from "vitest";
import { openingTone, pickerThemes, themeButtonLabel } from "./code-theme-picker-rules";
import type { CodeThemeInfo } from "./code-themes";
import { codeEditorLabel, modelPath } from "./create-code-editor";
import { workerKind } from "./editor-languages";
import { FilenameField } from "./filename-field";
import { syncFindWidgetTabOrder } from "./find-widget-tab-order";
import { PressFeedbackButton } from "./press-feedback-button";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const themes: CodeThemeInfo[] = [
  { id: "github-dark", displayName: "GitHub Dark", tone: "dark" },
  { id: "github-light", displayName: "GitHub Light", tone: "light" },
  { id: "nord", displayName: "Nord", tone: "dark" },
  { id: "one-light", displayName: "One Light", tone: "light" },
];

describe("the theme picker's list", () => {
  test.each([
    ["", "dark", ["github-dark", "nord"]],
    ["", "light", ["github-light", "one-light"]],
    ["github", "dark", ["github-dark", "github-light"]],
    ["LIGHT", "dark", ["github-light", "one-light"]],
    ["solar", "light", []],
  ] as const)("search %j with tone %s", (search, tone, expected) => {
    expect(pickerThemes(themes, search, tone).map((theme) => theme.id)).toEqual(expected);
  });

  test.each([
    ["one-light", "light"],
    ["nord", "dark"],
    ["not-a-theme", "dark"],
    [undefined, "dark"],
  ])("opening on %j shows the %s tone", (current, tone) => {
    expect(openingTone(themes, current)).toBe(tone);
  });

  test("the button names the theme, an unknown one as github-dark", () => {
    expect(themeButtonLabel(themes, "nord")).toBe("Code theme, Nord");
    expect(themeButtonLabel(themes, "whatever")).toBe("Code theme, GitHub Dark");
  });
});

describe("editor set-up", () => {
  test.each([
    ["typescript", "typescript"],
    ["javascript", "typescript"],
    ["json", "json"],
    ["css", "css"],
    ["scss", "css"],
    ["less", "css"],
    ["html", "html"],
    ["handlebars", "html"],
    ["razor", "html"],
    ["python", "editor"],
    ["plaintext", "editor"],
  ])("%s runs in the %s worker", (label, kind) => {
    expect(workerKind(label)).toBe(kind);
  });

  test("models live under inmemory://quarn/<uuid>/<file>, snippet.ts by default", () => {
    expect(modelPath("u-1", "main.rs")).toBe("/u-1/main.rs");
    expect(modelPath("u-1", "")).toBe("/u-1/snippet.ts");
    expect(codeEditorLabel(undefined)).toBe("Edit code: snippet");
    expect(codeEditorLabel("main.rs")).toBe("Edit code: main.rs");
  });

  test("a hidden find widget leaves the tab order and a shown one comes back with its old tab indexes", () => {
    document.body.innerHTML = `<div class="find-widget"><textarea></textarea><div class="button" tabindex="0"></div><span>text</span></div>`;
    const widget = document.querySelector(".find-widget")!;
    syncFindWidgetTabOrder(widget);
    expect(widget.querySelector("textarea")!.getAttribute("tabindex")).toBe("-1");
    expect(widget.querySelector(".button")!.getAttribute("tabindex")).toBe("-1");
    widget.classList.add("visible");
    syncFindWidgetTabOrder(widget);
    expect(widget.querySelector("textarea")!.hasAttribute("tabindex")).toBe(false);
    expect(widget.querySelector(".button")!.getAttribute("tabindex")).toBe("0");
    expect(widget.querySelector("[data-previous-tabindex]")).toBeNull();
  });
});

describe("small parts", () => {
  test("the file-name field is one plain line in the code font", () => {
    const onChange = vi.fn();
    render(<FilenameField value="" onChange={onChange} />);
    const field = screen.getByRole("textbox", { name: "Filename" });
    expect(field.getAttribute("placeholder")).toBe("untitled.ts");
    expect(field.getAttribute("autocomplete")).toBe("off");
    expect(field.getAttribute("spellcheck")).toBe("false");
    fireEvent.change(field, { target: { value: "main.go" } });
    expect(onChange).toHaveBeenCalledWith("main.go");
  });

  test("a quick press still shows pressed for 140 ms", () => {
    vi.useFakeTimers();
    render(<PressFeedbackButton>Save</PressFeedbackButton>);
    const button = screen.getByRole("button", { name: "Save" });
    act(() => fireEvent.pointerDown(button, { button: 0 }));
    expect(button.getAttribute("data-pressed")).toBe("true");
    act(() => fireEvent.pointerUp(button));
    act(() => vi.advanceTimersByTime(100));
    expect(button.getAttribute("data-pressed")).toBe("true");
    act(() => vi.advanceTimersByTime(40));
    expect(button.getAttribute("data-pressed")).toBe("false");
  });

  test("the secondary mouse button and a disabled button give no pressed look; loading disables", () => {
    const { rerender } = render(<PressFeedbackButton>Go</PressFeedbackButton>);
    const button = screen.getByRole("button", { name: "Go" });
    act(() => fireEvent.pointerDown(button, { button: 2 }));
    expect(button.getAttribute("data-pressed")).toBe("false");
    rerender(<PressFeedbackButton loading>Go</PressFeedbackButton>);
    expect((button as HTMLButtonElement).disabled).toBe(true);
    expect(button.getAttribute("aria-busy")).toBe("true");
    act(() => fireEvent.keyDown(button, { key: "Enter" }));
    expect(button.getAttribute("data-pressed")).toBe("false");
  });
});
