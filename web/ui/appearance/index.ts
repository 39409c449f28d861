// Appearance: the preferences, applying them, the palettes and the colour filters.
export * from "./appearance-settings";
export * from "./apply-appearance";
export * from "./colour-filters";
export * from "./local-setting";
export * from "./native-window-theme";
export * from "./palettes";
export * from "./reduced-motion";
export { useAppearanceSettings, type AppearanceSettings } from "./use-appearance-settings";
