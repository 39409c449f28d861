// The two panel toggles of the main window, kept in local storage and followed in every window
// through the storage event: the sidebar's "quarn.sidebar.collapsed" ("1" or "0") and the
// inspector's "quarn.inspector.open" (a JSON boolean, true unless it reads otherwise).
import { useCallback, useSyncExternalStore } from "react";
import { z } from "zod";
import { localSetting, type LocalSetting, type LocalSettingHost } from "../appearance/local-setting";

export const SIDEBAR_COLLAPSED_KEY = "quarn.sidebar.collapsed";
export const INSPECTOR_OPEN_KEY = "quarn.inspector.open";

export { SIDEBAR_COLLAPSED_WIDTH, SIDEBAR_WIDTH } from "../kit/sidebar";
export const INSPECTOR_WIDTH = 300;
export const HEADER_HEIGHT = 44;
export const INSPECTOR_SLIDE = { duration: 0.24, ease: [0.32, 0.72, 0, 1] } as const;

const pageHost: LocalSettingHost = {
  storage() {
    try {
      return globalThis.localStorage ?? undefined;
    } catch {
      return undefined;
    }
  },
  events: () => (typeof window === "undefined" ? undefined : window),
};

export function inspectorOpenSetting(host: LocalSettingHost = pageHost): LocalSetting<boolean> {
  return localSetting(INSPECTOR_OPEN_KEY, z.boolean(), true, host);
}

// Stored as the plain text "1" or "0"; anything else, or a failed read, is expanded.
export function sidebarCollapsedSetting(host: LocalSettingHost = pageHost): LocalSetting<boolean> {
  const listeners = new Set<(value: boolean) => void>();
  let held: boolean | undefined;
  const read = () => {
    if (held !== undefined) return held;
    try {
      return host.storage()?.getItem(SIDEBAR_COLLAPSED_KEY) === "1";
    } catch {
      return false;
    }
  };
  const tell = () => {
    const value = read();
    for (const listener of [...listeners]) listener(value);
  };
  const onStorage = (event: Event) => {
    const { key } = event as StorageEvent;
    if (key !== SIDEBAR_COLLAPSED_KEY && key !== null) return;
    held = undefined;
    tell();
  };
  return {
    key: SIDEBAR_COLLAPSED_KEY,
    read,
    write(value) {
      held = value;
      try {
        host.storage()?.setItem(SIDEBAR_COLLAPSED_KEY, value ? "1" : "0");
        held = undefined;
      } catch {
        // A failed write is ignored: the value holds for this page.
      }
      tell();
    },
    subscribe(listener) {
      if (listeners.size === 0) host.events()?.addEventListener("storage", onStorage);
      listeners.add(listener);
      return () => {
        if (!listeners.delete(listener)) return;
        if (listeners.size === 0) host.events()?.removeEventListener("storage", onStorage);
      };
    },
  };
}

export const inspectorOpen = inspectorOpenSetting();
export const sidebarCollapsed = sidebarCollapsedSetting();

export function useStoredToggle(setting: LocalSetting<boolean>): [boolean, (value: boolean) => void, () => void] {
  const value = useSyncExternalStore(setting.subscribe, setting.read, setting.read);
  const set = useCallback((next: boolean) => setting.write(next), [setting]);
  const toggle = useCallback(() => setting.write(!setting.read()), [setting]);
  return [value, set, toggle];
}
