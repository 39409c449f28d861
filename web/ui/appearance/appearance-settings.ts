// The two appearance preferences: the mode and the chosen palette of each theme.
import { z } from "zod";
import { localSetting, type LocalSetting } from "./local-setting";
import {
  DARK_PALETTE_IDS,
  DEFAULT_DARK_PALETTE,
  DEFAULT_LIGHT_PALETTE,
  LIGHT_PALETTE_IDS,
  type DarkPalette,
  type LightPalette,
} from "./palettes";

export const APPEARANCE_MODES = ["system", "light", "dark"] as const;
export type AppearanceMode = (typeof APPEARANCE_MODES)[number];
export type Theme = "light" | "dark";

export interface ThemePalettes {
  light: LightPalette;
  dark: DarkPalette;
}

export const DEFAULT_APPEARANCE: AppearanceMode = "system";
export const DEFAULT_THEMES: ThemePalettes = { light: DEFAULT_LIGHT_PALETTE, dark: DEFAULT_DARK_PALETTE };

export const appearanceModeSchema = z.enum(APPEARANCE_MODES);

// Each member falls back on its own; a value that is no object falls back whole.
export const themesSchema: z.ZodType<ThemePalettes> = z
  .object({
    light: z.enum(LIGHT_PALETTE_IDS).catch(DEFAULT_LIGHT_PALETTE),
    dark: z.enum(DARK_PALETTE_IDS).catch(DEFAULT_DARK_PALETTE),
  })
  .catch(() => ({ ...DEFAULT_THEMES }));

export const APPEARANCE_KEY = "quarn.appearance";
export const THEMES_KEY = "quarn.themes";

export const appearanceSetting: LocalSetting<AppearanceMode> = localSetting(
  APPEARANCE_KEY,
  appearanceModeSchema,
  DEFAULT_APPEARANCE,
);

export const themesSetting: LocalSetting<ThemePalettes> = localSetting(THEMES_KEY, themesSchema, DEFAULT_THEMES);

export function setAppearance(mode: AppearanceMode): void {
  appearanceSetting.write(mode);
}

export function setThemes(themes: ThemePalettes): void {
  themesSetting.write(themes);
}
