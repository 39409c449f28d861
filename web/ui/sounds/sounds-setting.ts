// The sounds setting, "on" or "off" (fallback "on"), shared by every window.
import { z } from "zod";
import { localSetting, type LocalSetting, type LocalSettingHost } from "../appearance/local-setting";

export const SOUNDS_SETTING_KEY = "quarn.sounds";

export type SoundsValue = "on" | "off";

export function soundsStore(host?: LocalSettingHost): LocalSetting<SoundsValue> {
  return localSetting<SoundsValue>(SOUNDS_SETTING_KEY, z.enum(["on", "off"]), "on", host);
}

const pageStore = soundsStore();

/** The pair the settings window shows: whether sounds are on, and a setter. */
export function soundsSetting(store: LocalSetting<SoundsValue> = pageStore): [boolean, (enabled: boolean) => void] {
  return [store.read() === "on", (enabled) => store.write(enabled ? "on" : "off")];
}

export function soundsSettingStore(): LocalSetting<SoundsValue> {
  return pageStore;
}
