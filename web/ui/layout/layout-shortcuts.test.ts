// @vitest-environment happy-dom
import { describe, expect, test } from "vitest";
import { layoutShortcut, shortcutText, type ShortcutKey } from "./layout-shortcuts";

const press = (key: string, fields: Partial<ShortcutKey> = {}): ShortcutKey => ({
  key,
  ctrlKey: false,
  metaKey: false,
  shiftKey: false,
  altKey: false,
  target: document.body,
  ...fields,
});

function editable(tag: string, type?: string): HTMLElement {
  const element = document.createElement(tag);
  if (type) element.setAttribute("type", type);
  return element;
}

describe("the layout's keys on Linux", () => {
  test.each([
    ["Ctrl+\\", press("\\", { ctrlKey: true }), "toggle-sidebar"],
    ["Ctrl+I", press("i", { ctrlKey: true }), "toggle-inspector"],
    ["Ctrl+I in capitals (caps lock)", press("I", { ctrlKey: true }), "toggle-inspector"],
    ["Ctrl+Shift+I", press("I", { ctrlKey: true, shiftKey: true }), null],
    ["Ctrl+,", press(",", { ctrlKey: true }), "open-settings"],
    ["Meta+, also opens the settings", press(",", { metaKey: true }), "open-settings"],
    ["Super+\\ belongs to the desktop", press("\\", { metaKey: true }), null],
    ["Super+I belongs to the desktop", press("i", { metaKey: true }), null],
    ["a plain \\", press("\\"), null],
    ["Ctrl+Alt+I", press("i", { ctrlKey: true, altKey: true }), null],
    ["Ctrl+I in a text field", press("i", { ctrlKey: true, target: editable("input") }), null],
    ["Ctrl+I in the editor", press("i", { ctrlKey: true, target: Object.assign(editable("div"), { contentEditable: "true" }) }), null],
    ["Ctrl+\\ in a text area", press("\\", { ctrlKey: true, target: editable("textarea") }), null],
    ["Ctrl+I on a checkbox", press("i", { ctrlKey: true, target: editable("input", "checkbox") }), "toggle-inspector"],
    ["Ctrl+, in a text field", press(",", { ctrlKey: true, target: editable("input") }), "open-settings"],
  ])("%s", (_case, key, expected) => {
    expect(layoutShortcut(key, false)).toBe(expected);
  });

  test("on a Mac the command key is Meta", () => {
    expect(layoutShortcut(press("i", { metaKey: true }), true)).toBe("toggle-inspector");
    expect(layoutShortcut(press("\\", { ctrlKey: true }), true)).toBeNull();
  });

  test("shortcut texts read the Linux way", () => {
    expect(shortcutText("I")).toBe("Ctrl+I");
    expect(shortcutText("\\")).toBe("Ctrl+\\");
    expect(shortcutText("I", true)).toBe("⌘I");
  });
});
