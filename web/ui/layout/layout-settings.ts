// The two panel toggles of the main window, kept in local storage and followed in every window
// through the storage event: the sidebar's "quarn.sidebar.collapsed" ("1" or "0") and the
// inspector's "quarn.inspector.open" (a JSON boolean, true unless it reads otherwise).
import { useCallback, useSyncExternalStore } from "react";
import { z } from "zod";
import { localSetting, pageHost, type LocalSetting, type LocalSettingHost } from "../appearance/local-setting";

export const SIDEBAR_COLLAPSED_KEY = "quarn.sidebar.collapsed";
export const INSPECTOR_OPEN_KEY = "quarn.inspector.open";

export { SIDEBAR_COLLAPSED_WIDTH, SIDEBAR_WIDTH } from "../kit/sidebar";
export const INSPECTOR_WIDTH = 300;
export const HEADER_HEIGHT = 44;
export const INSPECTOR_SLIDE = { duration: 0.24, ease: [0.32, 0.72, 0, 1] } as const;

export function inspectorOpenSetting(host: LocalSettingHost = pageHost): LocalSetting<boolean> {
  return localSetting(INSPECTOR_OPEN_KEY, z.boolean(), true, host);
}

// Stored as the plain text "1" or "0"; anything else, or a failed read, is expanded.
const oneOrZero = { write: (collapsed: boolean) => (collapsed ? "1" : "0"), read: (text: string) => text === "1" };

export function sidebarCollapsedSetting(host: LocalSettingHost = pageHost): LocalSetting<boolean> {
  return localSetting(SIDEBAR_COLLAPSED_KEY, z.boolean(), false, host, oneOrZero);
}

export const inspectorOpen = inspectorOpenSetting();
export const sidebarCollapsed = sidebarCollapsedSetting();

export function useStoredToggle(setting: LocalSetting<boolean>): [boolean, (value: boolean) => void, () => void] {
  const value = useSyncExternalStore(setting.subscribe, setting.read, setting.read);
  const set = useCallback((next: boolean) => setting.write(next), [setting]);
  const toggle = useCallback(() => setting.write(!setting.read()), [setting]);
  return [value, set, toggle];
}
