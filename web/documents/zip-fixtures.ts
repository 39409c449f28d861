// Test archives: office files made from a few XML parts, and a small archive that unpacks to
// far more than the cap (repeated fully flushed deflate segments of zeros).
import { constants, deflateRawSync } from "node:zlib";
import { strToU8, zipSync } from "fflate";

export function wordFile(documentXml: string, extra: Record<string, string> = {}): Uint8Array {
  const files: Record<string, Uint8Array> = {
    "[Content_Types].xml": strToU8(
      `<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>`,
    ),
    "_rels/.rels": strToU8(
      `<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>`,
    ),
    "word/document.xml": strToU8(documentXml),
  };
  for (const [name, text] of Object.entries(extra)) files[name] = strToU8(text);
  return zipSync(files);
}

export function wordBody(body: string): string {
  return `<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><w:body>${body}</w:body></w:document>`;
}

function u16(value: number): number[] {
  return [value & 0xff, (value >>> 8) & 0xff];
}
function u32(value: number): number[] {
  return [value & 0xff, (value >>> 8) & 0xff, (value >>> 16) & 0xff, (value >>> 24) & 0xff];
}

/** A one-entry zip whose entry inflates to `megabytes` MiB of zeros while the file stays small. */
export function zipBomb(name: string, megabytes: number): Uint8Array {
  const segment = deflateRawSync(new Uint8Array(1 << 20), { finishFlush: constants.Z_FULL_FLUSH });
  const last = deflateRawSync(new Uint8Array(0));
  const packed = new Uint8Array(segment.byteLength * megabytes + last.byteLength);
  for (let index = 0; index < megabytes; index += 1) packed.set(segment, index * segment.byteLength);
  packed.set(last, segment.byteLength * megabytes);
  const nameBytes = new TextEncoder().encode(name);
  // The sizes written are small lies, as a hostile file's would be.
  const common = [...u16(20), ...u16(0), ...u16(8), ...u16(0), ...u16(0), ...u32(0), ...u32(packed.byteLength), ...u32(1000), ...u16(nameBytes.byteLength), ...u16(0)];
  const local = new Uint8Array([...u32(0x04034b50), ...common, ...nameBytes]);
  const central = new Uint8Array([...u32(0x02014b50), ...u16(20), ...common, ...u16(0), ...u16(0), ...u16(0), ...u32(0), ...u32(0), ...nameBytes]);
  const directoryOffset = local.byteLength + packed.byteLength;
  const end = new Uint8Array([...u32(0x06054b50), ...u16(0), ...u16(0), ...u16(1), ...u16(1), ...u32(central.byteLength), ...u32(directoryOffset), ...u16(0)]);
  const out = new Uint8Array(directoryOffset + central.byteLength + end.byteLength);
  out.set(local, 0);
  out.set(packed, local.byteLength);
  out.set(central, directoryOffset);
  out.set(end, directoryOffset + central.byteLength);
  return out;
}
