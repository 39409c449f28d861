// @vitest-environment happy-dom
import { act, createElement } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, expect, test } from "vitest";
import { useAppearanceSettings, type AppearanceSettings } from "./use-appearance-settings";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

afterEach(() => localStorage.clear());

test("a view sees its own setters' changes and those of other windows", () => {
  let seen: AppearanceSettings | undefined;
  function Probe() {
    seen = useAppearanceSettings();
    return null;
  }
  const root = createRoot(document.createElement("div"));
  act(() => root.render(createElement(Probe)));
  expect(seen?.appearance).toBe("system");
  expect(seen?.themes).toEqual({ light: "paper", dark: "graphite" });

  act(() => seen?.setThemes({ light: "silver", dark: "charcoal" }));
  expect(seen?.themes).toEqual({ light: "silver", dark: "charcoal" });

  act(() => {
    localStorage.setItem("quarn.appearance", '"light"');
    window.dispatchEvent(new StorageEvent("storage", { key: "quarn.appearance", newValue: '"light"' }));
  });
  expect(seen?.appearance).toBe("light");
  act(() => root.unmount());
});
