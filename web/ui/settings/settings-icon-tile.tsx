// A section's or row's icon on a rounded tile in its tint, in three sizes.
import { AppIcon, cn, icons, type IconName } from "../kit";
import type { TintName } from "./settings-sections";

export const TINT_CLASSES: Record<TintName, string> = {
  mint: "bg-tint-mint",
  red: "bg-tint-red",
  teal: "bg-tint-teal",
  purple: "bg-tint-purple",
  indigo: "bg-tint-indigo",
  green: "bg-tint-green",
  blue: "bg-tint-blue",
  pink: "bg-tint-pink",
  orange: "bg-tint-orange",
  brown: "bg-tint-brown",
  yellow: "bg-tint-yellow",
  gray: "bg-tint-gray",
};

export type IconTileSize = "small" | "medium" | "large";

// Tile side, corner radius and icon size in points.
export const ICON_TILE_SIZES: Record<IconTileSize, { tile: number; radius: number; icon: number }> = {
  small: { tile: 22, radius: 6, icon: 14 },
  medium: { tile: 28, radius: 8, icon: 16 },
  large: { tile: 32, radius: 9, icon: 19 },
};

export interface SettingsIconTileProps {
  icon: IconName;
  tint: TintName;
  size?: IconTileSize;
  className?: string;
}

export function SettingsIconTile({ icon, tint, size = "small", className }: SettingsIconTileProps) {
  const measure = ICON_TILE_SIZES[size];
  return (
    <span
      data-tint={tint}
      aria-hidden
      className={cn("inline-flex shrink-0 items-center justify-center text-content-light", TINT_CLASSES[tint], className)}
      style={{ width: measure.tile, height: measure.tile, borderRadius: measure.radius }}
    >
      <AppIcon icon={icons[icon]} size={measure.icon} strokeWidth={2} />
    </span>
  );
}
