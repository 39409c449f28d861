import { expect, test } from "vitest";
import type { LocalSettingHost } from "../appearance/local-setting";
import { SIDEBAR_COLLAPSED_KEY, sidebarCollapsedSetting } from "./layout-settings";

function storageHolding(text: string | null): { host: LocalSettingHost; stored: () => string | null } {
  const items = new Map<string, string>(text === null ? [] : [[SIDEBAR_COLLAPSED_KEY, text]]);
  const storage = { getItem: (key: string) => items.get(key) ?? null, setItem: (key: string, value: string) => items.set(key, value) } as unknown as Storage;
  return { host: { storage: () => storage, events: () => undefined }, stored: () => items.get(SIDEBAR_COLLAPSED_KEY) ?? null };
}

test.each([
  ["1", true],
  ["0", false],
  ["true", false],
  [null, false],
])("a stored sidebar text %j reads as collapsed %s", (text, collapsed) => {
  expect(sidebarCollapsedSetting(storageHolding(text).host).read()).toBe(collapsed);
});

test('the sidebar toggle is written as the plain text "1" or "0"', () => {
  const { host, stored } = storageHolding(null);
  const setting = sidebarCollapsedSetting(host);
  setting.write(true);
  expect([stored(), setting.read()]).toEqual(["1", true]);
  setting.write(false);
  expect([stored(), setting.read()]).toEqual(["0", false]);
});
