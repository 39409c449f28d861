// The picture toolkit of a page: decode with the web view, scale on an off-screen canvas,
// re-encode, and read a picture's dominant colour and palette.
import { Vibrant } from "node-vibrant/browser";

export const ACCEPTED_PICTURE_TYPES = ["image/avif", "image/gif", "image/jpeg", "image/png", "image/webp"] as const;
const KEPT_AS_IS_TYPES = ["image/jpeg", "image/png", "image/gif", "image/webp"];
export const MODEL_EDGE = 2048;
export const KEEPING_EDGE = 1280;
export const THUMBNAIL_EDGE = 512;
export const COLOUR_SAMPLE_EDGE = 256;
export const PIXEL_LIMIT = 40_000_000;
const PALETTE_COLOUR_COUNT = 32;
const PALETTE_SIZE = 5;
const PALETTE_DISTANCE = 24;
const BUCKET_SIZE = 16;
const WHITE = "#ffffff";

export const TOO_LARGE = "The picture is too large to read.";
export const NO_CANVAS = "The web view could not create a canvas to draw on.";

export interface PreparedPicture {
  bytes: Uint8Array;
  mediaType: string;
  width: number;
  height: number;
}
export interface PictureColors {
  dominantColor: string;
  palette: string[];
}
export interface PictureSize {
  width: number;
  height: number;
}

export function sniffPictureType(bytes: Uint8Array): string | undefined {
  const at = (i: number, ...values: number[]) => values.every((v, k) => bytes[i + k] === v);
  const ascii = (i: number, text: string) => at(i, ...[...text].map((c) => c.charCodeAt(0)));
  if (at(0, 0xff, 0xd8, 0xff)) return "image/jpeg";
  if (at(0, 0x89, 0x50, 0x4e, 0x47)) return "image/png";
  if (at(0, 0x47, 0x49, 0x46, 0x38)) return "image/gif";
  if (ascii(0, "RIFF") && ascii(8, "WEBP")) return "image/webp";
  return undefined;
}

const AVIF_BRANDS = ["avif", "avis"];

// An AVIF's size from its image spatial extent boxes ("ispe": version and flags, width, height):
// the largest one named, so that no image of the file is larger than the answer.
function avifSize(bytes: Uint8Array, view: DataView): PictureSize | undefined {
  const text = (at: number) => String.fromCharCode(...bytes.subarray(at, at + 4));
  if (bytes.length < 12 || text(4) !== "ftyp" || !AVIF_BRANDS.includes(text(8))) return undefined;
  let largest: PictureSize | undefined;
  for (let at = 12; at + 16 <= bytes.length; at++) {
    if (bytes[at] !== 0x69 || text(at) !== "ispe") continue;
    const size = { width: view.getUint32(at + 8), height: view.getUint32(at + 12) };
    if (!largest || size.width * size.height > largest.width * largest.height) largest = size;
  }
  return largest;
}

/** The pixel size written in a PNG, GIF, JPEG, WebP or AVIF header, without decoding; none for other data. */
export function headerPictureSize(bytes: Uint8Array): PictureSize | undefined {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const type = sniffPictureType(bytes);
  try {
    if (type === undefined) return avifSize(bytes, view);
    if (type === "image/png" && bytes.length >= 24) return { width: view.getUint32(16), height: view.getUint32(20) };
    if (type === "image/gif" && bytes.length >= 10)
      return { width: view.getUint16(6, true), height: view.getUint16(8, true) };
    if (type === "image/webp" && bytes.length >= 30) {
      const chunk = String.fromCharCode(...bytes.subarray(12, 16));
      if (chunk === "VP8X")
        return {
          width: 1 + (bytes[24] | (bytes[25] << 8) | (bytes[26] << 16)),
          height: 1 + (bytes[27] | (bytes[28] << 8) | (bytes[29] << 16)),
        };
      if (chunk === "VP8L") {
        const bits = view.getUint32(21, true);
        return { width: (bits & 0x3fff) + 1, height: ((bits >>> 14) & 0x3fff) + 1 };
      }
      if (chunk === "VP8 ") return { width: view.getUint16(26, true) & 0x3fff, height: view.getUint16(28, true) & 0x3fff };
    }
    if (type === "image/jpeg") {
      let i = 2;
      while (i + 9 < bytes.length) {
        if (bytes[i] !== 0xff) return undefined;
        const marker = bytes[i + 1];
        if (marker === 0xff) {
          i += 1;
          continue;
        }
        const length = view.getUint16(i + 2);
        const isFrame = marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc;
        if (isFrame) return { width: view.getUint16(i + 7), height: view.getUint16(i + 5) };
        i += 2 + length;
      }
    }
  } catch {
    return undefined;
  }
  return undefined;
}

/** The size a picture scales to for a longest side: never enlarged, at least 1 by 1. */
export function scaledSize(width: number, height: number, edge: number): PictureSize {
  const factor = Math.min(1, edge / Math.max(width, height));
  return { width: Math.max(1, Math.round(width * factor)), height: Math.max(1, Math.round(height * factor)) };
}

function hex(r: number, g: number, b: number): string {
  return "#" + [r, g, b].map((v) => Math.round(v).toString(16).padStart(2, "0")).join("");
}

export interface SwatchFacts {
  rgb: readonly [number, number, number];
  population: number;
}

/** Colours from the extractor's swatches: the most populous first, then those at least 24 apart. */
export function colorsFromSwatches(swatches: readonly (SwatchFacts | null | undefined)[]): PictureColors | undefined {
  const kept = swatches
    .map((s, order) => ({ s, order }))
    .filter((entry): entry is { s: SwatchFacts; order: number } => !!entry.s && entry.s.population > 0)
    .sort((a, b) => b.s.population - a.s.population || a.order - b.order)
    .map((entry) => entry.s.rgb);
  if (kept.length === 0) return undefined;
  const taken: (readonly [number, number, number])[] = [];
  for (const rgb of kept) {
    if (taken.length === PALETTE_SIZE) break;
    if (taken.every((t) => Math.hypot(t[0] - rgb[0], t[1] - rgb[1], t[2] - rgb[2]) >= PALETTE_DISTANCE)) taken.push(rgb);
  }
  const palette = taken.map((rgb) => hex(...rgb));
  return { dominantColor: palette[0], palette };
}

/** The fallback colour count over RGBA pixels: the bucket that first leads wins. */
export function colorsFromPixels(rgba: Uint8ClampedArray | Uint8Array): PictureColors | undefined {
  const counts = new Map<number, number>();
  let best = -1;
  let bestCount = 0;
  for (let i = 0; i + 3 < rgba.length; i += 4) {
    if (rgba[i + 3] === 0) continue;
    const key =
      (Math.floor(rgba[i] / BUCKET_SIZE) << 8) | (Math.floor(rgba[i + 1] / BUCKET_SIZE) << 4) | Math.floor(rgba[i + 2] / BUCKET_SIZE);
    const count = (counts.get(key) ?? 0) + 1;
    counts.set(key, count);
    if (count > bestCount) {
      bestCount = count;
      best = key;
    }
  }
  if (best < 0) return undefined;
  const level = (shift: number) => ((best >> shift) & 0xf) * BUCKET_SIZE + BUCKET_SIZE / 2;
  const colour = hex(level(8), level(4), level(0));
  return { dominantColor: colour, palette: [colour] };
}

function refuseLargeHeader(bytes: Uint8Array): void {
  const size = headerPictureSize(bytes);
  if (size && size.width * size.height > PIXEL_LIMIT) throw new Error(TOO_LARGE);
}

async function decode(bytes: Uint8Array, mediaType?: string): Promise<ImageBitmap> {
  refuseLargeHeader(bytes);
  const bitmap = await createImageBitmap(new Blob([bytes as BlobPart], { type: mediaType ?? "" }));
  if (bitmap.width * bitmap.height > PIXEL_LIMIT) {
    bitmap.close();
    throw new Error(TOO_LARGE);
  }
  return bitmap;
}

function draw(bitmap: ImageBitmap, edge: number, background?: string): OffscreenCanvas {
  const size = scaledSize(bitmap.width, bitmap.height, edge);
  const canvas = new OffscreenCanvas(size.width, size.height);
  const context = canvas.getContext("2d");
  if (!context) throw new Error(NO_CANVAS);
  if (background) {
    context.fillStyle = background;
    context.fillRect(0, 0, size.width, size.height);
  }
  context.drawImage(bitmap, 0, 0, size.width, size.height);
  return canvas;
}

async function encode(canvas: OffscreenCanvas, type: string, quality?: number): Promise<Uint8Array> {
  const blob = await canvas.convertToBlob({ type, quality });
  return new Uint8Array(await blob.arrayBuffer());
}

async function prepare(bytes: Uint8Array, edge: number, mediaType?: string): Promise<PreparedPicture> {
  const bitmap = await decode(bytes, mediaType);
  const { width, height } = bitmap;
  try {
    const sniffed = sniffPictureType(bytes);
    if (sniffed && KEPT_AS_IS_TYPES.includes(sniffed) && Math.max(width, height) <= edge)
      return { bytes, mediaType: sniffed, width, height };
    const canvas = draw(bitmap, edge, WHITE);
    return { bytes: await encode(canvas, "image/jpeg", 0.85), mediaType: "image/jpeg", width, height };
  } finally {
    bitmap.close();
  }
}

export interface ImageProcessing {
  prepareForModel(bytes: Uint8Array, mediaType?: string): Promise<PreparedPicture>;
  prepareForKeeping(bytes: Uint8Array, mediaType?: string): Promise<PreparedPicture>;
  createThumbnail(bytes: Uint8Array, mediaType?: string): Promise<Uint8Array>;
  readColors(bytes: Uint8Array): Promise<PictureColors | undefined>;
  readSize(bytes: Uint8Array): Promise<PictureSize>;
}

export function createImageProcessing(): ImageProcessing {
  return {
    prepareForModel: (bytes, type) => prepare(bytes, MODEL_EDGE, type),
    prepareForKeeping: (bytes, type) => prepare(bytes, KEEPING_EDGE, type),
    async createThumbnail(bytes, type) {
      const bitmap = await decode(bytes, type);
      try {
        return await encode(draw(bitmap, THUMBNAIL_EDGE, WHITE), "image/jpeg", 0.82);
      } finally {
        bitmap.close();
      }
    },
    async readSize(bytes) {
      const bitmap = await decode(bytes);
      const size = { width: bitmap.width, height: bitmap.height };
      bitmap.close();
      return size;
    },
    async readColors(bytes) {
      const bitmap = await decode(bytes);
      let canvas: OffscreenCanvas;
      try {
        canvas = draw(bitmap, COLOUR_SAMPLE_EDGE);
      } finally {
        bitmap.close();
      }
      const pixels = canvas.getContext("2d")!.getImageData(0, 0, canvas.width, canvas.height).data;
      const png = await canvas.convertToBlob({ type: "image/png" });
      const url = URL.createObjectURL(png);
      try {
        const palette = await Vibrant.from(url).maxColorCount(PALETTE_COLOUR_COUNT).getPalette();
        const swatches = [palette.Vibrant, palette.DarkVibrant, palette.LightVibrant, palette.Muted, palette.DarkMuted, palette.LightMuted];
        return (
          colorsFromSwatches(swatches.map((s) => (s ? { rgb: s.rgb as [number, number, number], population: s.population } : null))) ??
          colorsFromPixels(pixels)
        );
      } finally {
        URL.revokeObjectURL(url);
      }
    },
  };
}
