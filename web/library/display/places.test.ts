import { expect, test } from "vitest";
import { coordinateLabel, coordinatesText, placeGroup, placeMapLinks, placeName } from "./places";

test.each([
  [{ latitude: 48.8584, longitude: 2.2945 }, "48°51′30″N 2°17′40″E"],
  [{ latitude: -33.8568, longitude: 151.2153 }, "33°51′24″S 151°12′55″E"],
  [{ latitude: 40.7128, longitude: -74.006 }, "40°42′46″N 74°00′22″W"],
  // 10°00′59.6″ rounds into the next minute; 59°59′59.6″ into the next degree.
  [{ latitude: 10 + 59.6 / 3600, longitude: -(59 + 59 / 60 + 59.6 / 3600) }, "10°01′00″N 60°00′00″W"],
  [{ latitude: 0, longitude: 0 }, "0°00′00″N 0°00′00″E"],
])("coordinatesText(%o) is %s", (coordinates, text) => {
  expect(coordinatesText(coordinates)).toBe(text);
});

test("one coordinate without seconds", () => {
  expect(coordinateLabel(48.8584, "latitude")).toBe("48°52′N");
  expect(coordinateLabel(-74.006, "longitude")).toBe("74°00′W");
});

test("map links without coordinates search the name and address", () => {
  expect(placeMapLinks({ name: "Café Flore", address: "172 Bd Saint-Germain" })).toEqual({
    appleMaps: "https://maps.apple.com/?q=Caf%C3%A9%20Flore%2C%20172%20Bd%20Saint-Germain",
    googleMaps: "https://www.google.com/maps/search/?api=1&query=Caf%C3%A9%20Flore%2C%20172%20Bd%20Saint-Germain",
    waze: "https://waze.com/ul?q=Caf%C3%A9%20Flore%2C%20172%20Bd%20Saint-Germain&navigate=yes",
  });
});

test("a dropped pin is searched by its coordinates", () => {
  const place = { coordinates: { latitude: 1.5, longitude: -2.25 } };
  expect(placeName(place)).toBe("Dropped pin");
  expect(placeMapLinks(place)).toEqual({
    appleMaps: "https://maps.apple.com/?ll=1.5,-2.25&q=Dropped%20pin",
    googleMaps: "https://www.google.com/maps/search/?api=1&query=1.5,-2.25",
    waze: "https://waze.com/ul?ll=1.5,-2.25&navigate=yes",
  });
  expect(placeMapLinks({ ...place, name: "Hut" }).googleMaps).toBe("https://www.google.com/maps/search/?api=1&query=Hut");
});

test.each([
  ["Coffee Shop", "food"],
  ["night club", "drinks"],
  ["Hostel", "stay"],
  ["theatre", "culture"],
  ["hiking trail", "outdoors"],
  ["pharmacy", "shopping"],
  ["Gas Station", "travel"],
  ["spaceport", "other"],
  [undefined, "other"],
])("category %s is in the group %s", (category, group) => {
  expect(placeGroup({ category })).toBe(group);
});
