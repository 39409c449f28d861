// A maps link read into a place: coordinates and names from the Apple Maps or Google Maps
// address, details and map pictures from the place finder when one is configured.
import type { ItemContentOf } from "../../library/record/item-content";
import type { PageReader } from "../page-reader";
import type { Coordinates, PlaceFinder } from "./place-finder";
import { defined, type ClassificationOf, type LinkPreparationSteps, type PlatformResult } from "./platform-steps";
import { plainClassification } from "../links/prepared-link";

export interface MapsAddressFacts {
  coordinates?: Coordinates;
  name?: string;
  address?: string;
}

const NUMBER = "(-?\\d+(?:\\.\\d+)?)";
const COORDINATE_PAIR = new RegExp(`^${NUMBER},\\s*${NUMBER}$`);
const MARKED = new RegExp(`!3d${NUMBER}!4d${NUMBER}`);
const AT = new RegExp(`@${NUMBER},${NUMBER}`);

function coordinates(latitude: string, longitude: string): Coordinates | undefined {
  const at = { latitude: Number(latitude), longitude: Number(longitude) };
  const fits = Math.abs(at.latitude) <= 90 && Math.abs(at.longitude) <= 180;
  return fits ? at : undefined;
}

function coordinatePair(value: string | null): Coordinates | undefined {
  const match = value === null ? null : COORDINATE_PAIR.exec(value.trim());
  return match ? coordinates(match[1], match[2]) : undefined;
}

function present(value: string | null): string | undefined {
  const text = value?.trim();
  return text ? text : undefined;
}

// The place name of a Google Maps path: the segment after maps/place or maps/preview/place.
function googlePlaceName(url: URL): string | undefined {
  const segments = url.pathname.split("/").filter((segment) => segment !== "");
  const maps = segments.indexOf("maps");
  if (maps < 0) return undefined;
  const next = segments[maps + 1] === "preview" ? maps + 2 : maps + 1;
  if (segments[next] !== "place" || segments[next + 1] === undefined) return undefined;
  let name: string;
  try {
    name = decodeURIComponent(segments[next + 1].replace(/\+/g, " ")).trim();
  } catch {
    return undefined;
  }
  if (name === "" || name.includes("°") || /^-?\d+(?:\.\d+)?,/.test(name)) return undefined;
  return name;
}

export function parseMapsAddress(address: string): MapsAddressFacts {
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    return {};
  }
  if (url.hostname.toLowerCase().startsWith("maps.apple")) {
    return defined({
      coordinates: coordinatePair(url.searchParams.get("coordinate")) ?? coordinatePair(url.searchParams.get("ll")),
      name: present(url.searchParams.get("name")) ?? present(url.searchParams.get("q")),
      address: present(url.searchParams.get("address")),
    });
  }
  const whole = url.pathname + url.search;
  const marked = MARKED.exec(whole);
  const at = AT.exec(url.pathname);
  const found =
    (marked && coordinates(marked[1], marked[2])) || (at && coordinates(at[1], at[2])) || coordinatePair(url.searchParams.get("q"));
  return defined({ coordinates: found, name: googlePlaceName(url) });
}

export interface MapsPlaceDependencies {
  pages: Pick<PageReader, "readOgTags">;
  places?: PlaceFinder;
  steps: LinkPreparationSteps;
}

export async function prepareMapsPlace(classification: ClassificationOf<"maps-place">, deps: MapsPlaceDependencies): Promise<PlatformResult> {
  const { page } = await deps.pages.readOgTags(classification.normalizedUrl);
  let facts = parseMapsAddress(classification.normalizedUrl);
  if (!facts.coordinates) facts = parseMapsAddress(page.url);
  const at = facts.coordinates;
  if (!at) return deps.steps.fromPage(plainClassification(classification.normalizedUrl, "url"), page);
  const query = facts.name ?? facts.address;
  const found = deps.places ? await deps.places.find(query !== undefined ? { query, near: at } : { near: at }) : null;
  const name = facts.name ?? found?.name;
  const place: ItemContentOf<"place">["place"] = defined({
    name,
    category: found?.category,
    address: facts.address ?? found?.address,
    area: found?.area,
    coordinates: at,
    mapsUrl: classification.normalizedUrl,
    map: found?.map,
  });
  return deps.steps.fromPage(classification, page, { title: name ?? "Dropped pin", content: { kind: "place", place } });
}
