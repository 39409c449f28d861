// Byte sizes: checks, the decimal byte-size text, JSON and data-URL sizes.

const UNITS = ["B", "KB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"];
const SIZE_ERROR = "Byte sizes must be nonnegative safe integers.";

export function isByteSize(value: unknown): value is number {
  return typeof value === "number" && Number.isSafeInteger(value) && value >= 0;
}

function requireByteSize(value: unknown): asserts value is number {
  if (!isByteSize(value)) throw new RangeError(SIZE_ERROR);
}

function rounded(value: number): number {
  return Math.round(value * 100) / 100;
}

export function formatByteSize(bytes: number): string {
  requireByteSize(bytes);
  let unit = 0;
  let value = bytes;
  while (value >= 1000 && unit < UNITS.length - 1) {
    value /= 1000;
    unit += 1;
  }
  let shown = rounded(value);
  if (shown >= 1000 && unit < UNITS.length - 1) {
    unit += 1;
    shown = rounded(shown / 1000);
  }
  return `${shown} ${UNITS[unit]}`;
}

export function isLargerByteSize(a: number, b: number): boolean {
  requireByteSize(a);
  requireByteSize(b);
  return a > b;
}

export function jsonByteSize(value: unknown): number {
  let text: string | undefined;
  try {
    text = JSON.stringify(value);
  } catch {
    text = undefined;
  }
  if (typeof text !== "string") throw new TypeError("The value must be JSON serializable.");
  return new TextEncoder().encode(text).length;
}

const DATA_URL = /^data:[A-Za-z0-9.+\-_]+\/[A-Za-z0-9.+\-_]+;base64,([A-Za-z0-9+/]*={0,2})$/;

/** The decoded length of a Base64 data URL, or undefined for anything else. */
export function dataUrlByteSize(text: string): number | undefined {
  const match = DATA_URL.exec(text);
  if (!match) return undefined;
  const data = match[1];
  if (data.length % 4 !== 0) return undefined;
  const padding = data.endsWith("==") ? 2 : data.endsWith("=") ? 1 : 0;
  if (data.length === 0) return 0;
  return (data.length / 4) * 3 - padding;
}
