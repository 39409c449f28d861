// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { setAppearance, setThemes } from "./appearance-settings";
import { applyAppearance, DARK_SCHEME_QUERY, startAppearanceSync, type AppearanceTarget } from "./apply-appearance";
import { setNativeWindowThemeOperation, shellWindowThemeOperation } from "./native-window-theme";

// The system's dark-mode query, switched by the test.
class SystemScheme {
  dark = false;
  private readonly listeners = new Set<() => void>();
  readonly query = {
    media: DARK_SCHEME_QUERY,
    get matches() {
      return scheme.dark;
    },
    addEventListener: (_: string, listener: () => void) => this.listeners.add(listener),
    removeEventListener: (_: string, listener: () => void) => this.listeners.delete(listener),
  } as unknown as MediaQueryList;
  get listenerCount() {
    return this.listeners.size;
  }
  switchTo(dark: boolean) {
    this.dark = dark;
    for (const listener of [...this.listeners]) listener();
  }
}

let scheme: SystemScheme;
let target: AppearanceTarget;
const root = () => document.documentElement;
const attributes = () => [root().getAttribute("data-theme"), root().getAttribute("data-palette")];

function storeAnotherWindowsChange(key: string, text: string): void {
  localStorage.setItem(key, text);
  window.dispatchEvent(new StorageEvent("storage", { key, newValue: text }));
}

beforeEach(() => {
  scheme = new SystemScheme();
  target = { root, matchMedia: (query) => (query === DARK_SCHEME_QUERY ? scheme.query : undefined) };
});

afterEach(() => {
  localStorage.clear();
  root().removeAttribute("data-theme");
  root().removeAttribute("data-palette");
  delete root().dataset.quarnShell;
  setNativeWindowThemeOperation(shellWindowThemeOperation);
});

describe("applyAppearance", () => {
  test.each([
    [null, false, null, ["light", "paper"]],
    [null, true, null, ["dark", "graphite"]],
    ['"system"', true, '{"light":"sky","dark":"navy"}', ["dark", "navy"]],
    ['"system"', false, '{"light":"sky","dark":"navy"}', ["light", "sky"]],
    ['"light"', true, '{"light":"blush","dark":"navy"}', ["light", "blush"]],
    ['"dark"', false, '{"light":"blush","dark":"plum"}', ["dark", "plum"]],
    ['"dark"', false, '{"light":"snow","dark":"sunset"}', ["dark", "graphite"]],
  ])("appearance %s with a dark system %s and themes %s gives %j", (appearance, dark, themes, expected) => {
    if (appearance) localStorage.setItem("quarn.appearance", appearance);
    if (themes) localStorage.setItem("quarn.themes", themes);
    scheme.dark = dark;
    applyAppearance(target);
    expect(attributes()).toEqual(expected);
  });

  test('under "system" the page follows the system without a reload, until undone', () => {
    localStorage.setItem("quarn.themes", '{"light":"mint","dark":"forest"}');
    const undo = applyAppearance(target);
    expect(attributes()).toEqual(["light", "mint"]);
    scheme.switchTo(true);
    expect(attributes()).toEqual(["dark", "forest"]);
    undo();
    expect(scheme.listenerCount).toBe(0);
    scheme.switchTo(false);
    expect(attributes()).toEqual(["dark", "forest"]);
  });

  test('under "light" the page stays light and listens to nothing', () => {
    localStorage.setItem("quarn.appearance", '"light"');
    applyAppearance(target);
    scheme.switchTo(true);
    expect(attributes()).toEqual(["light", "paper"]);
    expect(scheme.listenerCount).toBe(0);
  });

  test("inside the desktop shell the native window theme follows the mode", () => {
    const setTheme = vi.fn(async () => {});
    setNativeWindowThemeOperation(setTheme);
    root().dataset.quarnShell = "linux";
    for (const mode of ["system", "light", "dark"] as const) {
      localStorage.setItem("quarn.appearance", JSON.stringify(mode));
      applyAppearance(target)();
    }
    expect(setTheme.mock.calls).toEqual([[null], ["light"], ["dark"]]);
  });

  test("outside the desktop shell the native step is skipped and the rest applies", () => {
    const setTheme = vi.fn();
    setNativeWindowThemeOperation(setTheme);
    localStorage.setItem("quarn.appearance", '"dark"');
    applyAppearance(target);
    expect(setTheme).not.toHaveBeenCalled();
    expect(attributes()).toEqual(["dark", "graphite"]);
  });

  test("a failing native theme call leaves the page themed", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    setNativeWindowThemeOperation(() => Promise.reject("Load failed"));
    root().dataset.quarnShell = "linux";
    localStorage.setItem("quarn.appearance", '"light"');
    applyAppearance(target);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(attributes()).toEqual(["light", "paper"]);
    expect(warn).toHaveBeenCalled();
    warn.mockRestore();
  });
});

describe("startAppearanceSync", () => {
  test("follows this window's setters and writes nothing at start", () => {
    const stop = startAppearanceSync(target);
    expect(localStorage.length).toBe(0);
    expect(attributes()).toEqual(["light", "paper"]);
    setThemes({ light: "lilac", dark: "dusk" });
    expect(attributes()).toEqual(["light", "lilac"]);
    setAppearance("dark");
    expect(attributes()).toEqual(["dark", "dusk"]);
    expect(scheme.listenerCount).toBe(0);
    stop();
  });

  test("follows a change made in another window", () => {
    const stop = startAppearanceSync(target);
    storeAnotherWindowsChange("quarn.themes", '{"light":"pearl","dark":"rosewood"}');
    expect(attributes()).toEqual(["light", "pearl"]);
    storeAnotherWindowsChange("quarn.appearance", '"dark"');
    expect(attributes()).toEqual(["dark", "rosewood"]);
    storeAnotherWindowsChange("quarn.appearance", '"system"');
    scheme.switchTo(false);
    expect(attributes()).toEqual(["light", "pearl"]);
    expect(scheme.listenerCount).toBe(1);
    stop();
    expect(scheme.listenerCount).toBe(0);
    storeAnotherWindowsChange("quarn.appearance", '"dark"');
    expect(attributes()).toEqual(["light", "pearl"]);
  });
});
