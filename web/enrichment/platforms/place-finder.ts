// Place details and map pictures from the maps service's search and static maps. The access
// token is a setting; it goes only into the request addresses, which are never logged.
import { z } from "zod";
import { createLogger, type Logger } from "../../library/logger";
import type { FetchFunction } from "../ai-fetch";
import { readCappedText } from "../capped-body";
import { endpointUrl, withTimeout } from "./platform-endpoints";
import { defined } from "./platform-steps";

export const PlaceFinderSettings = {
  searchTimeoutMs: 10_000,
  defaultZoom: 16,
  areaZooms: { country: 5, region: 7, district: 9, place: 11, locality: 12, neighborhood: 14 } as Record<string, number>,
  pictureSize: "640x640@2x",
  lightStyle: "mapbox/light-v11",
  darkStyle: "mapbox/dark-v11",
  farLimitMetres: 300,
  metresPerDegree: 111_320,
} as const;

export interface Coordinates {
  latitude: number;
  longitude: number;
}

export interface PlaceDetails {
  name?: string;
  category?: string;
  address?: string;
  area?: string;
  coordinates: Coordinates;
  map: { light: string; dark: string };
}

export interface PlaceFinderOptions {
  // The maps service's access token and origin, settings of the window.
  accessToken: string;
  origin: string;
  fetch: FetchFunction;
  logger?: Logger;
}

const named = z.object({ name: z.string().optional() }).optional();
const featureSchema = z.object({
  properties: z.object({
    name: z.string().optional(),
    feature_type: z.string().optional(),
    poi_category: z.array(z.string()).optional(),
    full_address: z.string().optional(),
    place_formatted: z.string().optional(),
    coordinates: z.object({ latitude: z.number(), longitude: z.number() }).optional(),
    context: z.object({ neighborhood: named, place: named, street: named }).partial().optional(),
  }),
});
const answerSchema = z.object({ features: z.array(z.unknown()) });
type Feature = z.output<typeof featureSchema>;

export function distanceMetres(from: Coordinates, near: Coordinates): number {
  const { metresPerDegree } = PlaceFinderSettings;
  const dy = (from.latitude - near.latitude) * metresPerDegree;
  const dx = (from.longitude - near.longitude) * metresPerDegree * Math.cos((near.latitude * Math.PI) / 180);
  return Math.sqrt(dx * dx + dy * dy);
}

// The static map of a style at a position, without the token.
export function staticMapUrl(origin: string, style: string, at: Coordinates, zoom: number): string {
  const path = `/styles/v1/${style}/static/${at.longitude},${at.latitude},${zoom}/${PlaceFinderSettings.pictureSize}`;
  return endpointUrl(origin, path, { attribution: "false", logo: "false" });
}

function joined(...parts: (string | undefined)[]): string | undefined {
  const present = parts.filter((part): part is string => part !== undefined && part.trim() !== "");
  return present.length > 0 ? present.join(", ") : undefined;
}

function capitalised(text: string | undefined): string | undefined {
  return text ? text.charAt(0).toUpperCase() + text.slice(1) : undefined;
}

export class PlaceFinder {
  private readonly logger: Logger;

  constructor(private readonly options: PlaceFinderOptions) {
    this.logger = options.logger ?? createLogger("place-finder");
  }

  async find(request: { query?: string; near?: Coordinates }): Promise<PlaceDetails | null> {
    try {
      if (request.query !== undefined) return await this.findNamedPlace(request.query, request.near);
      if (request.near) return await this.findDroppedPin(request.near);
      return null;
    } catch (error) {
      this.logger.warn("⚠️ Mapbox couldn't look the place up.", { error: this.withoutToken(error) });
      return null;
    }
  }

  private maps(at: Coordinates, zoom: number) {
    return {
      light: staticMapUrl(this.options.origin, PlaceFinderSettings.lightStyle, at, zoom),
      dark: staticMapUrl(this.options.origin, PlaceFinderSettings.darkStyle, at, zoom),
    };
  }

  private mapAlone(at: Coordinates): PlaceDetails {
    return { coordinates: at, map: this.maps(at, PlaceFinderSettings.defaultZoom) };
  }

  private async findNamedPlace(query: string, near?: Coordinates): Promise<PlaceDetails | null> {
    const parameters: Record<string, string> = { q: query, limit: "1" };
    if (near) parameters.proximity = `${near.longitude},${near.latitude}`;
    const feature = await this.search("forward", parameters);
    if (!feature) return near ? this.mapAlone(near) : null;
    const properties = feature.properties;
    const type = properties.feature_type ?? "";
    const areaZoom = Object.hasOwn(PlaceFinderSettings.areaZooms, type) ? PlaceFinderSettings.areaZooms[type] : undefined;
    const found = properties.coordinates;
    if (near && areaZoom === undefined && (!found || distanceMetres(found, near) > PlaceFinderSettings.farLimitMetres)) {
      return this.mapAlone(near);
    }
    const coordinates = near ?? found;
    if (!coordinates) return null;
    return defined({
      name: properties.name,
      category: capitalised(properties.poi_category?.[0]),
      address: properties.full_address,
      area:
        areaZoom !== undefined
          ? properties.place_formatted
          : joined(properties.context?.neighborhood?.name, properties.context?.place?.name),
      coordinates,
      map: this.maps(coordinates, areaZoom ?? PlaceFinderSettings.defaultZoom),
    });
  }

  private async findDroppedPin(near: Coordinates): Promise<PlaceDetails> {
    const feature = await this.search("reverse", {
      longitude: String(near.longitude),
      latitude: String(near.latitude),
      types: "address",
      limit: "1",
    });
    if (!feature) return this.mapAlone(near);
    const context = feature.properties.context;
    const nearby = joined(context?.street?.name, context?.place?.name);
    return defined({
      address: feature.properties.full_address,
      area: nearby ? `Near ${nearby}` : undefined,
      coordinates: near,
      map: this.maps(near, PlaceFinderSettings.defaultZoom),
    });
  }

  private async search(direction: "forward" | "reverse", parameters: Record<string, string>): Promise<Feature | undefined> {
    const url = endpointUrl(this.options.origin, `/search/searchbox/v1/${direction}`, {
      ...parameters,
      access_token: this.options.accessToken,
    });
    const response = await this.options.fetch(url, { headers: { accept: "application/json" }, signal: withTimeout(PlaceFinderSettings.searchTimeoutMs) });
    if (!response.ok) {
      await response.body?.cancel().catch(() => undefined);
      throw new Error(`Mapbox answered ${response.status}`);
    }
    const answer = answerSchema.parse(JSON.parse(await readCappedText(response)));
    if (answer.features.length === 0) return undefined;
    return featureSchema.parse(answer.features[0]);
  }

  // An error as it may be logged: the token, wherever it appears, is masked.
  private withoutToken(error: unknown): unknown {
    const token = this.options.accessToken;
    const mask = (text: string) => (token === "" ? text : text.split(token).join("[token]"));
    if (error instanceof Error) {
      const shown = new Error(mask(error.message));
      shown.name = error.name;
      return shown;
    }
    return typeof error === "string" ? mask(error) : "The search failed.";
  }
}

// The finder for the configured maps access; none while no token is configured.
export function placeFinderFor(access: { origin: string; accessToken?: string }, fetch: FetchFunction): PlaceFinder | undefined {
  return access.accessToken ? new PlaceFinder({ accessToken: access.accessToken, origin: access.origin, fetch }) : undefined;
}
