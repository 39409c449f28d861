// Response bodies read chunk by chunk under a byte limit: the reading stops, and the body is
// cancelled, as soon as the running total passes the limit, so a hostile answer never fills memory.

export const PAGE_BODY_LIMIT_BYTES = 5_000_000;
export const PAGE_TOO_LARGE_MESSAGE = "The page exceeded the download limit.";

export class BodyLimitError extends Error {}

// How much of a body `inspectHead` is given to look at, once that much has arrived.
export const BODY_HEAD_BYTES = 65_536;

function joined(chunks: readonly Uint8Array[], total: number): Uint8Array {
  const bytes = new Uint8Array(total);
  let offset = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, offset);
    offset += chunk.byteLength;
  }
  return bytes;
}

// `inspectHead` sees the first BODY_HEAD_BYTES (or the whole body when it is shorter) before the
// rest is read; when it throws, the reading stops there and the body is cancelled.
export async function readCappedBytes(
  response: Response,
  limit: number,
  message: string,
  inspectHead?: (head: Uint8Array) => void,
): Promise<Uint8Array | null> {
  if (!response.body) return null;
  const reader = response.body.getReader();
  const chunks: Uint8Array[] = [];
  let total = 0;
  let inspected = inspectHead === undefined;
  const inspect = async () => {
    inspected = true;
    try {
      inspectHead?.(joined(chunks, total));
    } catch (error) {
      await reader.cancel().catch(() => undefined);
      throw error;
    }
  };
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    total += value.byteLength;
    if (total > limit) {
      await reader.cancel().catch(() => undefined);
      throw new BodyLimitError(message);
    }
    chunks.push(value);
    if (!inspected && total >= BODY_HEAD_BYTES) await inspect();
  }
  if (!inspected) await inspect();
  return joined(chunks, total);
}

// A declared length above the limit fails before any of the body is read.
export function declaresMoreThan(response: Response, limit: number): boolean {
  const declared = response.headers.get("content-length");
  if (declared === null || declared.trim() === "") return false;
  const length = Number(declared);
  return Number.isFinite(length) && length > limit;
}

export async function readCappedText(response: Response, limit = PAGE_BODY_LIMIT_BYTES, message = PAGE_TOO_LARGE_MESSAGE): Promise<string> {
  if (declaresMoreThan(response, limit)) {
    await response.body?.cancel().catch(() => undefined);
    throw new BodyLimitError(message);
  }
  const bytes = await readCappedBytes(response, limit, message);
  return bytes ? new TextDecoder().decode(bytes) : "";
}
