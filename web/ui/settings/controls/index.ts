// The controls the settings page offers its sections.
export { RoundCheckbox as SettingsCheckbox, type RoundCheckboxProps as SettingsCheckboxProps } from "../../kit/round-checkbox";
export { SettingsProgress, type SettingsProgressProps } from "./settings-progress";
export { SettingsSelect, type SettingsSelectOption, type SettingsSelectProps } from "./settings-select";
export { SettingsSwitch, type SettingsSwitchProps } from "./settings-switch";
export { SettingsTextField, type SettingsTextFieldProps } from "./settings-text-field";
export { SettingsIconTile, TINT_CLASSES, ICON_TILE_SIZES, type IconTileSize } from "../settings-icon-tile";
