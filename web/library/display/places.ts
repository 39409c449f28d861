// Places on the screen: their name, links into the map applications, coordinates in degrees,
// minutes and seconds, and the group their category belongs to.
import { DISPLAY_SERVICE_HOSTS } from "./service-hosts";

export interface Coordinates {
  latitude: number;
  longitude: number;
}

export interface DisplayPlace {
  name?: string;
  category?: string;
  address?: string;
  area?: string;
  coordinates?: Coordinates;
}

export const DROPPED_PIN = "Dropped pin";

export function placeName(place: DisplayPlace): string {
  return place.name || DROPPED_PIN;
}

export interface PlaceMapLinks {
  appleMaps: string;
  googleMaps: string;
  waze: string;
}

const encode = encodeURIComponent;

export function placeMapLinks(place: DisplayPlace): PlaceMapLinks {
  const { appleMaps, googleMaps, waze } = DISPLAY_SERVICE_HOSTS;
  const nameAndAddress = [place.name, place.address].filter((part) => part).join(", ");
  if (!place.coordinates) {
    const q = encode(nameAndAddress);
    return {
      appleMaps: `https://${appleMaps}/?q=${q}`,
      googleMaps: `https://${googleMaps}/maps/search/?api=1&query=${q}`,
      waze: `https://${waze}/ul?q=${q}&navigate=yes`,
    };
  }
  const ll = `${place.coordinates.latitude},${place.coordinates.longitude}`;
  return {
    appleMaps: `https://${appleMaps}/?ll=${ll}&q=${encode(place.name || DROPPED_PIN)}`,
    googleMaps: `https://${googleMaps}/maps/search/?api=1&query=${place.name ? encode(nameAndAddress) : ll}`,
    waze: `https://${waze}/ul?ll=${ll}&navigate=yes`,
  };
}

type Axis = "latitude" | "longitude";

function hemisphere(value: number, axis: Axis): string {
  if (axis === "latitude") return value < 0 ? "S" : "N";
  return value < 0 ? "W" : "E";
}

const two = (value: number) => String(value).padStart(2, "0");

function secondsText(value: number, axis: Axis): string {
  const total = Math.round(Math.abs(value) * 3600);
  const degrees = Math.floor(total / 3600);
  const minutes = Math.floor((total % 3600) / 60);
  return `${degrees}°${two(minutes)}′${two(total % 60)}″${hemisphere(value, axis)}`;
}

/** Latitude and longitude rounded to whole seconds of arc. */
export function coordinatesText(coordinates: Coordinates): string {
  return `${secondsText(coordinates.latitude, "latitude")} ${secondsText(coordinates.longitude, "longitude")}`;
}

/** One value rounded to whole minutes of arc. */
export function coordinateLabel(value: number, axis: Axis): string {
  const total = Math.round(Math.abs(value) * 60);
  return `${Math.floor(total / 60)}°${two(total % 60)}′${hemisphere(value, axis)}`;
}

export const PLACE_GROUPS = ["food", "drinks", "stay", "culture", "outdoors", "shopping", "travel", "other"] as const;
export type PlaceGroup = (typeof PLACE_GROUPS)[number];

const CATEGORIES_BY_GROUP: Record<Exclude<PlaceGroup, "other">, readonly string[]> = {
  food: ["restaurant", "fast food", "food", "food and drink", "cafe", "coffee", "coffee shop", "bakery", "food market"],
  drinks: ["bar", "pub", "wine bar", "brewery", "winery", "distillery", "nightlife", "night club"],
  stay: ["hotel", "lodging", "hostel", "campground"],
  culture: [
    "museum", "art gallery", "landmark", "monument", "historic site", "tourist attraction", "castle", "fortress", "theater",
    "theatre", "cinema", "movie theater", "music venue", "stadium", "library", "aquarium", "zoo", "amusement park",
  ],
  outdoors: ["park", "national park", "garden", "beach", "marina", "hiking", "hiking trail"],
  shopping: ["store", "shop", "shopping", "shopping mall", "supermarket", "grocery", "clothing store", "pharmacy"],
  travel: ["airport", "train station", "bus station", "public transport", "parking", "parking lot", "gas station", "fuel"],
};

const GROUP_BY_CATEGORY = new Map<string, PlaceGroup>(
  Object.entries(CATEGORIES_BY_GROUP).flatMap(([group, categories]) => categories.map((category) => [category, group as PlaceGroup])),
);

export function placeGroup(place: Pick<DisplayPlace, "category">): PlaceGroup {
  return GROUP_BY_CATEGORY.get((place.category ?? "").toLowerCase()) ?? "other";
}
