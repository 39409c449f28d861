export { AppIcon, Icon, type IconProps } from "./icon";
export type { IconData, IconElement } from "./icon-format";
export type { IconName } from "./icon-manifest";
export { icons } from "./icon-set";
