// The appearance preferences for a view, with their setters.
import { useSyncExternalStore } from "react";
import {
  appearanceSetting,
  setAppearance,
  setThemes,
  themesSetting,
  type AppearanceMode,
  type ThemePalettes,
} from "./appearance-settings";

export interface AppearanceSettings {
  appearance: AppearanceMode;
  themes: ThemePalettes;
  setAppearance(mode: AppearanceMode): void;
  setThemes(themes: ThemePalettes): void;
}

export function useAppearanceSettings(): AppearanceSettings {
  const appearance = useSyncExternalStore(appearanceSetting.subscribe, appearanceSetting.read);
  const themes = useSyncExternalStore(themesSetting.subscribe, themesSetting.read);
  return { appearance, themes, setAppearance, setThemes };
}
