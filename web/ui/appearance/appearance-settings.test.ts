// @vitest-environment happy-dom
import { afterEach, describe, expect, test, vi } from "vitest";
import { z } from "zod";
import { appearanceSetting, setAppearance, setThemes, themesSetting } from "./appearance-settings";
import { localSetting, type LocalSettingHost } from "./local-setting";

afterEach(() => localStorage.clear());

function storeAnotherWindowsChange(key: string, text: string | null): void {
  if (text === null) localStorage.removeItem(key);
  else localStorage.setItem(key, text);
  window.dispatchEvent(new StorageEvent("storage", { key, newValue: text }));
}

describe("quarn.appearance", () => {
  test.each([
    [null, "system"],
    ['"light"', "light"],
    ['"dark"', "dark"],
    ['"system"', "system"],
    ["dark", "dark"],
    ['"sepia"', "system"],
    ["42", "system"],
    ["{", "system"],
    ["null", "system"],
  ])("stored %j reads as %s", (stored, expected) => {
    if (stored !== null) localStorage.setItem("quarn.appearance", stored);
    expect(appearanceSetting.read()).toBe(expected);
  });
});

describe("quarn.themes", () => {
  test.each([
    [null, { light: "paper", dark: "graphite" }],
    ['{"light":"snow","dark":"sunset"}', { light: "snow", dark: "graphite" }],
    ['{"light":"graphite","dark":"navy"}', { light: "paper", dark: "navy" }],
    ['{"dark":"plum"}', { light: "paper", dark: "plum" }],
    ['{"light":"mint","dark":"forest","extra":1}', { light: "mint", dark: "forest" }],
    ['"snow"', { light: "paper", dark: "graphite" }],
    ["[]", { light: "paper", dark: "graphite" }],
    ["null", { light: "paper", dark: "graphite" }],
    ["not json", { light: "paper", dark: "graphite" }],
  ])("stored %j reads as %j", (stored, expected) => {
    if (stored !== null) localStorage.setItem("quarn.themes", stored);
    expect(themesSetting.read()).toEqual(expected);
  });
});

test("setters store JSON text and tell the listeners", () => {
  const heard = vi.fn();
  const stop = themesSetting.subscribe(heard);
  setThemes({ light: "sky", dark: "ocean" });
  setAppearance("light");
  stop();
  expect(localStorage.getItem("quarn.themes")).toBe('{"light":"sky","dark":"ocean"}');
  expect(localStorage.getItem("quarn.appearance")).toBe('"light"');
  expect(heard).toHaveBeenCalledWith({ light: "sky", dark: "ocean" });
  expect(heard).toHaveBeenCalledTimes(1);
});

test("an unchanged stored value reads as the same object", () => {
  localStorage.setItem("quarn.themes", '{"light":"ice","dark":"dusk"}');
  expect(themesSetting.read()).toBe(themesSetting.read());
});

test("a change in another window reaches the listeners of its key only", () => {
  const appearance = vi.fn();
  const themes = vi.fn();
  const stops = [appearanceSetting.subscribe(appearance), themesSetting.subscribe(themes)];
  storeAnotherWindowsChange("quarn.appearance", '"dark"');
  expect(appearance).toHaveBeenLastCalledWith("dark");
  expect(themes).not.toHaveBeenCalled();
  storeAnotherWindowsChange("quarn.appearance", null);
  expect(appearance).toHaveBeenLastCalledWith("system");
  stops.forEach((stop) => stop());

  storeAnotherWindowsChange("quarn.appearance", '"light"');
  expect(appearance).toHaveBeenCalledTimes(2);
});

test("clearing the storage in another window re-reads every setting", () => {
  localStorage.setItem("quarn.themes", '{"light":"ice","dark":"dusk"}');
  const themes = vi.fn();
  const stop = themesSetting.subscribe(themes);
  localStorage.clear();
  window.dispatchEvent(new StorageEvent("storage", { key: null }));
  stop();
  expect(themes).toHaveBeenCalledWith({ light: "paper", dark: "graphite" });
});

test("a value the storage refuses still holds for the page", () => {
  const refusing = {
    getItem: () => null,
    setItem: () => {
      throw new DOMException("full", "QuotaExceededError");
    },
  } as unknown as Storage;
  const host: LocalSettingHost = { storage: () => refusing, events: () => window };
  const setting = localSetting("quarn.test", z.enum(["on", "off"]), "on", host);
  const heard = vi.fn();
  setting.subscribe(heard);
  expect(() => setting.write("off")).not.toThrow();
  expect(setting.read()).toBe("off");
  expect(heard).toHaveBeenCalledWith("off");
});

test("without local storage a setting reads as its fallback", () => {
  const host: LocalSettingHost = { storage: () => undefined, events: () => undefined };
  const setting = localSetting("quarn.test", z.enum(["on", "off"]), "on", host);
  expect(setting.read()).toBe("on");
  setting.write("off");
  expect(setting.read()).toBe("off");
});
