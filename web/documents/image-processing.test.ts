import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, expect, test } from "vitest";
import { colorsFromPixels, colorsFromSwatches, headerPictureSize, scaledSize, sniffPictureType } from "./image-processing";

// Pictures drawn by ImageMagick at test time.
function picture(format: string, size: string): Uint8Array {
  const folder = mkdtempSync(join(tmpdir(), "quarn-picture-"));
  const path = join(folder, `p.${format}`);
  execFileSync("convert", ["-size", size, "xc:#336699", path]);
  return new Uint8Array(readFileSync(path));
}

describe("header sizes", () => {
  test.each([
    ["png", "300x200"],
    ["jpg", "123x45"],
    ["gif", "17x31"],
    ["webp", "64x48"],
    ["avif", "64x48"],
  ])("a %s of %s is read from its header", (format, size) => {
    const [width, height] = size.split("x").map(Number);
    expect(headerPictureSize(picture(format, size))).toEqual({ width, height });
  });

  test("bytes of another format have no header size", () => {
    expect(headerPictureSize(new TextEncoder().encode("hello, world, this is text"))).toBeUndefined();
  });
});

test.each([
  [[0xff, 0xd8, 0xff, 0], "image/jpeg"],
  [[0x89, 0x50, 0x4e, 0x47], "image/png"],
  [[0x47, 0x49, 0x46, 0x38], "image/gif"],
  [[...new TextEncoder().encode("RIFF\0\0\0\0WEBP")], "image/webp"],
  [[0, 0, 0, 0x1c, ...new TextEncoder().encode("ftypavif")], undefined],
])("bytes %j sniff as %s", (bytes, type) => {
  expect(sniffPictureType(new Uint8Array(bytes))).toBe(type);
});

test.each([
  [4000, 3000, 2048, 2048, 1536],
  [1000, 800, 1280, 1000, 800],
  [1, 10000, 2048, 1, 2048],
])("%i × %i scaled to %i is %i × %i", (w, h, edge, ew, eh) => {
  expect(scaledSize(w, h, edge)).toEqual({ width: ew, height: eh });
});

describe("colours", () => {
  test("the most populous swatch leads and close colours are left out", () => {
    const colors = colorsFromSwatches([
      { rgb: [200, 10, 10], population: 5 },
      { rgb: [10, 10, 200], population: 50 },
      { rgb: [20, 18, 204], population: 40 }, // 12 from the leader
      null,
      { rgb: [10, 200, 10], population: 0 },
      { rgb: [250, 250, 250], population: 9 },
    ]);
    expect(colors).toEqual({ dominantColor: "#0a0ac8", palette: ["#0a0ac8", "#fafafa", "#c80a0a"] });
  });

  test("no swatch with a population falls back to the colour count", () => {
    expect(colorsFromSwatches([null, { rgb: [1, 2, 3], population: 0 }])).toBeUndefined();
    const white = new Uint8ClampedArray(4 * 16).fill(255);
    expect(colorsFromPixels(white)).toEqual({ dominantColor: "#f8f8f8", palette: ["#f8f8f8"] });
  });

  test("a wholly transparent picture has no colours", () => {
    expect(colorsFromPixels(new Uint8ClampedArray(4 * 16))).toBeUndefined();
  });

  test("of two buckets with the same count, the one that got there first wins", () => {
    const pixels = new Uint8ClampedArray([0, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 0, 255]);
    expect(colorsFromPixels(pixels)?.dominantColor).toBe("#f80808");
  });
});
