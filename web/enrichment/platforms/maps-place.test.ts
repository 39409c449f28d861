import { afterAll, beforeAll, beforeEach, describe, expect, it, test } from "vitest";
import type { ItemContentOf } from "../../library/record/item-content";
import { recognizeLink } from "../../library/sources/link-recognisers";
import type { LogSink } from "../../library/logger";
import { createLogger } from "../../library/logger";
import { installDomParser } from "../../test/html-dom";
import { html, startPageServer, type PageHandler, type PageServer } from "../../test/page-server";
import { platformFetch, type PlatformFetch } from "../../test/platform-fetch";
import { recordingSteps } from "../../test/platform-steps";
import { isStaticMapUrl, withMapsAccessToken } from "../maps-settings";
import { PageReader } from "../page-reader";
import { parseMapsAddress, prepareMapsPlace } from "./maps-place";
import { distanceMetres, PlaceFinder, staticMapUrl } from "./place-finder";
import type { ClassificationOf } from "./platform-steps";

installDomParser();

const TOKEN = "pk.test-token-123";
let server: PageServer;
let network: PlatformFetch;
let warnings: string[];

const json =
  (body: unknown, status = 200): PageHandler =>
  (_q, r) =>
    r.writeHead(status, { "content-type": "application/json" }).end(JSON.stringify(body));

const sink: LogSink = { warn: (line) => void warnings.push(line), error: (line) => void warnings.push(line) };
const finder = () => new PlaceFinder({ accessToken: TOKEN, origin: server.origin, fetch: network.fetch, logger: createLogger("place-finder", sink) });

// The forward or reverse search with its query, answered by `handler`.
function routeSearch(direction: "forward" | "reverse", query: Record<string, string>, handler: PageHandler) {
  const url = new URL(`${server.origin}/search/searchbox/v1/${direction}`);
  for (const [key, value] of Object.entries({ ...query, access_token: TOKEN })) url.searchParams.set(key, value);
  server.route(url.pathname + url.search, handler);
}

const map = (style: "light" | "dark", longitude: number, latitude: number, zoom: number) =>
  `${server.origin}/styles/v1/mapbox/${style}-v11/static/${longitude},${latitude},${zoom}/640x640@2x?attribution=false&logo=false`;

beforeAll(async () => {
  server = await startPageServer();
});
afterAll(() => server.close());
beforeEach(() => {
  network = platformFetch(server.origin, ["maps.apple.com", "www.google.com", "maps.app.goo.gl"]);
  warnings = [];
});

test.each([
  ["an Apple coordinate with name and address", "https://maps.apple.com/?coordinate=48.8584,2.2945&name=Eiffel%20Tower&address=Champ%20de%20Mars", { coordinates: { latitude: 48.8584, longitude: 2.2945 }, name: "Eiffel Tower", address: "Champ de Mars" }],
  ["an Apple ll with a space and q", "https://maps.apple.com/?ll=-33.8568,%20151.2153&q=Opera%20House", { coordinates: { latitude: -33.8568, longitude: 151.2153 }, name: "Opera House" }],
  ["an Apple address without a position", "https://maps.apple.com/?q=Louvre", { name: "Louvre" }],
  ["Google marks before an @ position", "https://www.google.com/maps/place/Caf%C3%A9+de+Flore/@48.85,2.33,17z/data=!3m1!4b1!4m6!3m5!1s0x0:0x0!8m2!3d48.8541!4d2.3326", { coordinates: { latitude: 48.8541, longitude: 2.3326 }, name: "Café de Flore" }],
  ["a Google @ position", "https://www.google.com/maps/place/Louvre+Museum/@48.8606,2.3376,15z", { coordinates: { latitude: 48.8606, longitude: 2.3376 }, name: "Louvre Museum" }],
  ["a Google q coordinate", "https://www.google.com/maps?q=40.7128,-74.006", { coordinates: { latitude: 40.7128, longitude: -74.006 } }],
  ["a Google preview place", "https://www.google.com/maps/preview/place/Big+Ben/@51.5007,-0.1246,17z", { coordinates: { latitude: 51.5007, longitude: -0.1246 }, name: "Big Ben" }],
  ["a Google segment with a degree sign", "https://www.google.com/maps/place/48%C2%B051'30.2%22N+2%C2%B017'40.2%22E/@48.8584,2.2945,17z", { coordinates: { latitude: 48.8584, longitude: 2.2945 } }],
  ["a Google segment starting with a number and a comma", "https://www.google.com/maps/place/48.85,2.29/@48.85,2.29,17z", { coordinates: { latitude: 48.85, longitude: 2.29 } }],
  ["a Google address with nothing to read", "https://www.google.com/maps/search/coffee", {}],
  ["a position out of range", "https://www.google.com/maps/@95.1,2.2,15z", {}],
])("%s", (_case, address, facts) => {
  expect(parseMapsAddress(address)).toEqual(facts);
});

describe("PlaceFinder", () => {
  const pin = { latitude: 48.8584, longitude: 2.2945 };

  it("finds a named place near the pin with its category, address, area and maps", async () => {
    routeSearch("forward", { q: "Le Café", limit: "1", proximity: "2.2945,48.8584" }, json({
      features: [{ properties: { name: "Le Café", feature_type: "poi", poi_category: ["café", "food"], full_address: "1 Rue X, Paris", coordinates: { latitude: 48.8585, longitude: 2.2946 }, context: { neighborhood: { name: "Gros-Caillou" }, place: { name: "Paris" } } } }],
    }));
    expect(await finder().find({ query: "Le Café", near: pin })).toEqual({
      name: "Le Café",
      category: "Café",
      address: "1 Rue X, Paris",
      area: "Gros-Caillou, Paris",
      coordinates: pin,
      map: { light: map("light", 2.2945, 48.8584, 16), dark: map("dark", 2.2945, 48.8584, 16) },
    });
  });

  it("keeps only the map at the pin when the best hit is a café 2 km away", async () => {
    routeSearch("forward", { q: "Far Café", limit: "1", proximity: "2.2945,48.8584" }, json({
      features: [{ properties: { name: "Far Café", feature_type: "poi", coordinates: { latitude: 48.8764, longitude: 2.2945 } } }],
    }));
    expect(await finder().find({ query: "Far Café", near: pin })).toEqual({ coordinates: pin, map: { light: map("light", 2.2945, 48.8584, 16), dark: map("dark", 2.2945, 48.8584, 16) } });
  });

  it("accepts a locality at any distance and draws it at zoom 12", async () => {
    routeSearch("forward", { q: "Paris", limit: "1", proximity: "2.2945,48.8584" }, json({
      features: [{ properties: { name: "Paris", feature_type: "locality", place_formatted: "Île-de-France, France", coordinates: { latitude: 49.5, longitude: 3 } } }],
    }));
    const found = await finder().find({ query: "Paris", near: pin });
    expect(found).toMatchObject({ name: "Paris", area: "Île-de-France, France", coordinates: pin });
    expect(found?.map.light).toBe(map("light", 2.2945, 48.8584, 12));
  });

  it("answers a named search without a hit with the map alone, or null without a pin", async () => {
    routeSearch("forward", { q: "Nowhere", limit: "1", proximity: "2.2945,48.8584" }, json({ features: [] }));
    routeSearch("forward", { q: "Nowhere", limit: "1" }, json({ features: [] }));
    expect(await finder().find({ query: "Nowhere", near: pin })).toEqual({ coordinates: pin, map: { light: map("light", 2.2945, 48.8584, 16), dark: map("dark", 2.2945, 48.8584, 16) } });
    expect(await finder().find({ query: "Nowhere" })).toBeNull();
  });

  it("describes a dropped pin from the nearest address", async () => {
    routeSearch("reverse", { longitude: "2.2945", latitude: "48.8584", types: "address", limit: "1" }, json({
      features: [{ properties: { full_address: "5 Avenue Anatole France, Paris", context: { street: { name: "Avenue Anatole France" }, place: { name: "Paris" } } } }],
    }));
    expect(await finder().find({ near: pin })).toEqual({
      address: "5 Avenue Anatole France, Paris",
      area: "Near Avenue Anatole France, Paris",
      coordinates: pin,
      map: { light: map("light", 2.2945, 48.8584, 16), dark: map("dark", 2.2945, 48.8584, 16) },
    });
  });

  it("gives null on a refused search and logs the failure without the token", async () => {
    routeSearch("reverse", { longitude: "2.2945", latitude: "48.8584", types: "address", limit: "1" }, json({ message: "Not Authorized" }, 401));
    expect(await finder().find({ near: pin })).toBeNull();
    expect(warnings).toHaveLength(1);
    expect(warnings[0]).toContain("⚠️ Mapbox couldn't look the place up.");
    expect(warnings[0]).toContain("Mapbox answered 401");
    expect(warnings[0]).not.toContain(TOKEN);
  });

  it("masks the token in a failure whose text carries the request address", async () => {
    const failing = new PlaceFinder({
      accessToken: TOKEN,
      origin: server.origin,
      fetch: async (input) => {
        throw new TypeError(`error sending request for url (${String(input)})`);
      },
      logger: createLogger("place-finder", sink),
    });
    expect(await failing.find({ near: pin })).toBeNull();
    expect(warnings.join("\n")).not.toContain(TOKEN);
    expect(warnings.join("\n")).toContain("access_token=[token]");
  });

  it("stores map addresses without the token; the fetch of one adds it on the maps host only", () => {
    const light = staticMapUrl(server.origin, "mapbox/light-v11", pin, 16);
    expect(light).not.toContain("access_token");
    const access = { origin: server.origin, accessToken: TOKEN };
    expect(isStaticMapUrl(light, access)).toBe(true);
    expect(new URL(withMapsAccessToken(light, access)).searchParams.get("access_token")).toBe(TOKEN);
    expect(withMapsAccessToken(light.replace(server.origin, "https://elsewhere.example"), access)).not.toContain(TOKEN);
  });

  it("measures distance on the equirectangular projection", () => {
    expect(distanceMetres({ latitude: 1, longitude: 0 }, { latitude: 0, longitude: 0 })).toBeCloseTo(111_320);
    expect(distanceMetres({ latitude: 60, longitude: 1 }, { latitude: 60, longitude: 0 })).toBeCloseTo(55_660, 0);
  });
});

describe("prepareMapsPlace", () => {
  const pages = () => new PageReader({ fetch: network.fetch, sleep: async () => undefined });
  const classify = (address: string) => recognizeLink(address) as ClassificationOf<"maps-place">;

  it("titles a pin without a name 'Dropped pin' and gives it the found address and the light map", async () => {
    server.route("/maps.apple.com/?ll=48.8584%2C2.2945", html("<title>Apple Maps</title>"));
    routeSearch("reverse", { longitude: "2.2945", latitude: "48.8584", types: "address", limit: "1" }, json({ features: [{ properties: { full_address: "5 Avenue, Paris", context: { place: { name: "Paris" } } } }] }));
    const classification = classify("https://maps.apple.com/?ll=48.8584,2.2945");
    const result = await prepareMapsPlace(classification, { pages: pages(), places: finder(), steps: recordingSteps() });
    expect(result.classification).toBe(classification);
    expect(result.item).toEqual({
      title: "Dropped pin",
      content: {
        kind: "place",
        place: {
          address: "5 Avenue, Paris",
          area: "Near Paris",
          coordinates: { latitude: 48.8584, longitude: 2.2945 },
          mapsUrl: classification.normalizedUrl,
          map: { light: map("light", 2.2945, 48.8584, 16), dark: map("dark", 2.2945, 48.8584, 16) },
        },
      },
    });
    expect(result.preview.image).toBe(map("light", 2.2945, 48.8584, 16));
  });

  it("keeps the parsed name and the address's own facts without a place finder", async () => {
    const address = "https://www.google.com/maps/place/Louvre+Museum/@48.8606,2.3376,15z";
    server.route("/www.google.com/maps/place/Louvre+Museum/@48.8606,2.3376,15z", html("<title>Google Maps</title>"));
    const result = await prepareMapsPlace(classify(address), { pages: pages(), steps: recordingSteps() });
    const content = result.item?.content as ItemContentOf<"place">;
    expect(result.item?.title).toBe("Louvre Museum");
    expect(content.place).toEqual({ name: "Louvre Museum", coordinates: { latitude: 48.8606, longitude: 2.3376 }, mapsUrl: classify(address).normalizedUrl });
  });

  it("reads the position from the page's own address when a short link has none", async () => {
    server.route("/maps.app.goo.gl/abc", (_q, r) => r.writeHead(302, { location: "/www.google.com/maps/place/Tower+Bridge/@51.5055,-0.0754,17z" }).end());
    server.route("/www.google.com/maps/place/Tower+Bridge/@51.5055,-0.0754,17z", html("<title>Tower Bridge</title>"));
    const result = await prepareMapsPlace(classify("https://maps.app.goo.gl/abc"), { pages: pages(), steps: recordingSteps() });
    expect(result.item?.title).toBe("Tower Bridge");
    expect((result.item?.content as ItemContentOf<"place">).place.coordinates).toEqual({ latitude: 51.5055, longitude: -0.0754 });
  });

  it("gives the page as a plain link decided by the address when no position is found", async () => {
    server.route("/www.google.com/maps/search/coffee", html('<meta property="og:title" content="Coffee near you">'));
    const result = await prepareMapsPlace(classify("https://www.google.com/maps/search/coffee"), { pages: pages(), steps: recordingSteps() });
    expect(result.item).toBeUndefined();
    expect(result.classification).toMatchObject({ linkKind: "link", itemKind: "link", decidedBy: "url", confidence: 0 });
    expect(result.preview.title).toBe("Coffee near you");
  });

  it("fails when the page cannot be read", async () => {
    await expect(prepareMapsPlace(classify("https://www.google.com/maps/place/Gone/@1,2,3z"), { pages: pages(), steps: recordingSteps() })).rejects.toThrow("The page returned HTTP 404.");
  });
});
