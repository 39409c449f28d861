// Zip archives read entry by entry from their central directory, inflated in small steps with a
// cap on the total unpacked size, so a small file that unpacks to gigabytes is refused before
// it fills the memory. Word files and workbooks are zip archives.
import { Inflate, zipSync } from "fflate";

/** The most an office file may unpack to, all entries together. */
export const DOCUMENT_INFLATE_LIMIT = 200_000_000;
export const TOO_LARGE_UNPACKED = "This document unpacks to more than 200 MB, so it isn’t opened.";
export const NOT_A_ZIP = "This file isn’t a readable zip archive.";

const END_OF_DIRECTORY = 0x06054b50;
const ZIP64_END_LOCATOR = 0x07064b50;
const ZIP64_END_OF_DIRECTORY = 0x06064b50;
const DIRECTORY_ENTRY = 0x02014b50;
const LOCAL_HEADER = 0x04034b50;
const STEP = 4096;

export interface ZipEntry {
  name: string;
  method: number;
  compressedSize: number;
  dataStart: number;
}

function fail(sentence: string): never {
  throw new Error(sentence);
}

function view(bytes: Uint8Array): DataView {
  return new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
}

function u64(data: DataView, at: number): number {
  const value = data.getBigUint64(at, true);
  if (value > BigInt(Number.MAX_SAFE_INTEGER)) fail(NOT_A_ZIP);
  return Number(value);
}

function endOfDirectory(data: DataView): { count: number; offset: number } {
  const last = Math.max(0, data.byteLength - 22 - 65_535);
  for (let at = data.byteLength - 22; at >= last; at -= 1) {
    if (data.getUint32(at, true) !== END_OF_DIRECTORY) continue;
    let count = data.getUint16(at + 10, true);
    let offset = data.getUint32(at + 16, true);
    const locator = at - 20;
    if ((count === 0xffff || offset === 0xffffffff) && locator >= 0 && data.getUint32(locator, true) === ZIP64_END_LOCATOR) {
      const end64 = u64(data, locator + 8);
      if (end64 + 56 > data.byteLength || data.getUint32(end64, true) !== ZIP64_END_OF_DIRECTORY) fail(NOT_A_ZIP);
      count = u64(data, end64 + 32);
      offset = u64(data, end64 + 48);
    }
    return { count, offset };
  }
  return fail(NOT_A_ZIP);
}

/** The entries the central directory lists, in its order. */
export function zipEntries(bytes: Uint8Array): ZipEntry[] {
  const data = view(bytes);
  if (data.byteLength < 22) fail(NOT_A_ZIP);
  const { count, offset } = endOfDirectory(data);
  const decoder = new TextDecoder();
  const entries: ZipEntry[] = [];
  let at = offset;
  for (let index = 0; index < count; index += 1) {
    if (at + 46 > data.byteLength || data.getUint32(at, true) !== DIRECTORY_ENTRY) fail(NOT_A_ZIP);
    const method = data.getUint16(at + 10, true);
    let compressedSize = data.getUint32(at + 20, true);
    const nameLength = data.getUint16(at + 28, true);
    const extraLength = data.getUint16(at + 30, true);
    const commentLength = data.getUint16(at + 32, true);
    let localOffset = data.getUint32(at + 42, true);
    if (at + 46 + nameLength + extraLength > data.byteLength) fail(NOT_A_ZIP);
    const name = decoder.decode(bytes.subarray(at + 46, at + 46 + nameLength));
    // Sizes and offsets too big for 32 bits sit in the zip64 extra field, in this order.
    let extra = at + 46 + nameLength;
    const extraEnd = extra + extraLength;
    while (extra + 4 <= extraEnd) {
      const id = data.getUint16(extra, true);
      const size = data.getUint16(extra + 2, true);
      if (id === 0x0001) {
        let field = extra + 4;
        if (data.getUint32(at + 24, true) === 0xffffffff) field += 8;
        if (compressedSize === 0xffffffff && field + 8 <= extraEnd) ((compressedSize = u64(data, field)), (field += 8));
        if (localOffset === 0xffffffff && field + 8 <= extraEnd) localOffset = u64(data, field);
      }
      extra += 4 + size;
    }
    if (localOffset + 30 > data.byteLength || data.getUint32(localOffset, true) !== LOCAL_HEADER) fail(NOT_A_ZIP);
    const dataStart = localOffset + 30 + data.getUint16(localOffset + 26, true) + data.getUint16(localOffset + 28, true);
    if (dataStart + compressedSize > data.byteLength) fail(NOT_A_ZIP);
    entries.push({ name, method, compressedSize, dataStart });
    at += 46 + nameLength + extraLength + commentLength;
  }
  return entries;
}

/** A budget of unpacked bytes shared by the entries of one archive. */
export class InflateBudget {
  constructor(public remaining: number = DOCUMENT_INFLATE_LIMIT) {}
  spend(bytes: number) {
    this.remaining -= bytes;
    if (this.remaining < 0) fail(TOO_LARGE_UNPACKED);
  }
}

/** One entry's unpacked bytes, refused as soon as the budget runs out. */
export function inflateEntry(bytes: Uint8Array, entry: ZipEntry, budget: InflateBudget): Uint8Array {
  const packed = bytes.subarray(entry.dataStart, entry.dataStart + entry.compressedSize);
  if (entry.method === 0) {
    budget.spend(packed.byteLength);
    return packed.slice();
  }
  if (entry.method !== 8) fail(NOT_A_ZIP);
  const chunks: Uint8Array[] = [];
  let total = 0;
  const inflater = new Inflate((chunk) => {
    budget.spend(chunk.byteLength);
    chunks.push(chunk);
    total += chunk.byteLength;
  });
  try {
    for (let at = 0; at < packed.byteLength; at += STEP) {
      inflater.push(packed.subarray(at, Math.min(at + STEP, packed.byteLength)), at + STEP >= packed.byteLength);
    }
    if (packed.byteLength === 0) inflater.push(new Uint8Array(0), true);
  } catch (error) {
    if (error instanceof Error && error.message === TOO_LARGE_UNPACKED) throw error;
    fail(NOT_A_ZIP);
  }
  const out = new Uint8Array(total);
  let offset = 0;
  for (const chunk of chunks) {
    out.set(chunk, offset);
    offset += chunk.byteLength;
  }
  return out;
}

/** The unpacked bytes of the named entry, or nothing when the archive lacks it. */
export function readZipEntry(bytes: Uint8Array, name: string, limit = DOCUMENT_INFLATE_LIMIT): Uint8Array | undefined {
  const entry = zipEntries(bytes).find((candidate) => candidate.name === name);
  return entry ? inflateEntry(bytes, entry, new InflateBudget(limit)) : undefined;
}

export function isZip(bytes: Uint8Array): boolean {
  return bytes.byteLength >= 4 && view(bytes).getUint32(0, true) === LOCAL_HEADER;
}

/**
 * The archive unpacked within the cap and packed again without compression, so the reader that
 * opens it next only meets entries whose size was checked here.
 */
export function checkedZip(bytes: Uint8Array, limit = DOCUMENT_INFLATE_LIMIT): Uint8Array {
  const budget = new InflateBudget(limit);
  const files: Record<string, Uint8Array> = {};
  for (const entry of zipEntries(bytes)) {
    if (entry.name.endsWith("/")) continue;
    files[entry.name] = inflateEntry(bytes, entry, budget);
  }
  return zipSync(files, { level: 0 });
}
