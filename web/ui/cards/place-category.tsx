// A place's category look: the colour and icon of its group, for the card's pin, the map page's
// pin and the inspector's tile.
import { placeGroup, type DisplayPlace, type PlaceGroup } from "../../library/display/places";
import { cn } from "../kit/class-names";
import { Icon, icons, type IconData } from "../kit/icons";

export const PLACE_GROUP_TINTS: Record<PlaceGroup, string> = {
  food: "bg-tint-orange",
  drinks: "bg-tint-purple",
  stay: "bg-tint-blue",
  culture: "bg-tint-pink",
  outdoors: "bg-tint-green",
  shopping: "bg-tint-yellow",
  travel: "bg-tint-teal",
  other: "bg-tint-red",
};

export const PLACE_GROUP_ICONS: Record<PlaceGroup, IconData> = {
  food: icons.placeFood,
  drinks: icons.placeDrinks,
  stay: icons.placeStay,
  culture: icons.placeCulture,
  outdoors: icons.placeOutdoors,
  shopping: icons.placeShopping,
  travel: icons.placeTravel,
  other: icons.mapPinFilled,
};

export function PlaceCategoryIcon({ place, size }: { place: Pick<DisplayPlace, "category">; size: number }) {
  return <Icon icon={PLACE_GROUP_ICONS[placeGroup(place)]} size={size} />;
}

/** The tinted tile with the category's icon; 56 points unless told. */
export function PlaceCategoryTile({ place, size = 56, className }: { place: Pick<DisplayPlace, "category">; size?: number; className?: string }) {
  const group = placeGroup(place);
  return (
    <span
      data-place-category-tile={group}
      className={cn("flex shrink-0 items-center justify-center rounded-[14px] text-[#fff]", PLACE_GROUP_TINTS[group], className)}
      style={{ width: size, height: size }}
    >
      <Icon icon={PLACE_GROUP_ICONS[group]} size={Math.round(size * 0.46)} />
    </span>
  );
}
