// The item's "files/embedding.json": one compact JSON line whose bytes (and so whose SHA-256)
// are the same on every device. The vector is the standard Base64 of 512 little-endian float32.
import type { ChangeStamp } from "../record/change-stamp";
import type { StoredItemEmbedding } from "../embeddings/embedding-index";
import { sha256Hex } from "../sha256";

export const embeddingValueCount = 512;
export const embeddingVectorBytes = embeddingValueCount * 4;

const wrongVectorMessage = "The AI provider must return 512 finite values.";

const base64Digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const base64Values = new Map<string, number>([
  ...Array.from(base64Digits, (digit, value) => [digit, value] as [string, number]),
  ["-", 62],
  ["_", 63],
]);

export function encodeBase64(bytes: Uint8Array): string {
  let out = "";
  for (let i = 0; i < bytes.length; i += 3) {
    const a = bytes[i];
    const b = i + 1 < bytes.length ? bytes[i + 1] : 0;
    const c = i + 2 < bytes.length ? bytes[i + 2] : 0;
    out += base64Digits[a >> 2] + base64Digits[((a & 3) << 4) | (b >> 4)];
    out += i + 1 < bytes.length ? base64Digits[((b & 15) << 2) | (c >> 6)] : "=";
    out += i + 2 < bytes.length ? base64Digits[c & 63] : "=";
  }
  return out;
}

// Standard Base64 with padding; "-" and "_" also read as the 62nd and 63rd digits. Null for
// a length that is not a multiple of four or any other character.
export function decodeBase64(text: string): Uint8Array | null {
  if (text.length % 4 !== 0) return null;
  const padding = text.endsWith("==") ? 2 : text.endsWith("=") ? 1 : 0;
  const bytes = new Uint8Array((text.length / 4) * 3 - padding);
  let at = 0;
  for (let i = 0; i < text.length; i += 4) {
    const last = i + 4 === text.length;
    const quad = [0, 0, 0, 0];
    for (let j = 0; j < 4; j++) {
      const digit = text[i + j];
      if (digit === "=" && last && j >= 4 - padding) continue;
      const value = base64Values.get(digit);
      if (value === undefined) return null;
      quad[j] = value;
    }
    const triple = (quad[0] << 18) | (quad[1] << 12) | (quad[2] << 6) | quad[3];
    if (at < bytes.length) bytes[at++] = (triple >> 16) & 255;
    if (at < bytes.length) bytes[at++] = (triple >> 8) & 255;
    if (at < bytes.length) bytes[at++] = triple & 255;
  }
  return bytes;
}

export interface EncodedItemEmbedding {
  // The bytes of "files/embedding.json".
  bytes: Uint8Array;
  embedding: StoredItemEmbedding;
}

export async function encodeItemEmbedding(
  itemId: string,
  model: string,
  descriptionHash: string,
  changedAt: ChangeStamp,
  values: ArrayLike<number>,
): Promise<EncodedItemEmbedding> {
  if (values.length !== embeddingValueCount) throw new Error(wrongVectorMessage);
  const vector = new Uint8Array(embeddingVectorBytes);
  const view = new DataView(vector.buffer);
  for (let i = 0; i < embeddingValueCount; i++) {
    const value = values[i];
    // A finite number beyond float32's range would be stored as infinity, which no reader takes.
    if (typeof value !== "number" || !Number.isFinite(Math.fround(value))) throw new Error(wrongVectorMessage);
    view.setFloat32(i * 4, value, true);
  }
  const line = JSON.stringify({ version: 1, model, descriptionHash, changedAt, vector: encodeBase64(vector) });
  const bytes = new TextEncoder().encode(`${line}\n`);
  const sha256 = await sha256Hex(bytes);
  return { bytes, embedding: { itemId, model, descriptionHash, changedAt, sha256, vector } };
}

export async function decodeItemEmbedding(itemId: string, bytes: Uint8Array): Promise<StoredItemEmbedding | null> {
  let file: unknown;
  try {
    file = JSON.parse(new TextDecoder("utf-8", { fatal: true }).decode(bytes));
  } catch {
    return null;
  }
  if (typeof file !== "object" || file === null || Array.isArray(file)) return null;
  const { version, model, descriptionHash, changedAt, vector } = file as Record<string, unknown>;
  if (version !== 1) return null;
  if (typeof model !== "string" || typeof descriptionHash !== "string") return null;
  if (typeof changedAt !== "string" || typeof vector !== "string") return null;
  const vectorBytes = decodeBase64(vector);
  if (!vectorBytes || vectorBytes.length !== embeddingVectorBytes) return null;
  const view = new DataView(vectorBytes.buffer);
  for (let i = 0; i < embeddingValueCount; i++) {
    if (!Number.isFinite(view.getFloat32(i * 4, true))) return null;
  }
  return { itemId, model, descriptionHash, changedAt, sha256: await sha256Hex(bytes), vector: vectorBytes };
}
