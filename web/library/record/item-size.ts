// The size in bytes of an item's content.
import type { ItemContent } from "./item-content";

const BASE64_DATA_URL = /^data:[^/;,]+\/[^;,]+;base64,([A-Za-z0-9+/]*={0,2})$/;

function contentFileAddress(content: ItemContent): string | undefined {
  switch (content.kind) {
    case "image":
      return content.src;
    case "document":
    case "audio":
      return content.url;
    case "video":
      return "videoFile" in content ? content.videoFile.url : undefined;
    default:
      return undefined;
  }
}

function statedByteSize(content: ItemContent): unknown {
  switch (content.kind) {
    case "image":
      return content.metadata?.byteSize;
    case "document":
    case "audio":
      return content.byteSize;
    case "video":
      return "videoFile" in content ? content.videoFile.byteSize : undefined;
    default:
      return undefined;
  }
}

/** Bytes held by a "data:type/subtype;base64,..." address, or nothing for any other address. */
export function base64DataUrlByteLength(address: string): number | undefined {
  const match = BASE64_DATA_URL.exec(address);
  if (!match) return undefined;
  const payload = match[1];
  if (payload.length % 4 !== 0) return undefined;
  const padding = payload.endsWith("==") ? 2 : payload.endsWith("=") ? 1 : 0;
  return (payload.length / 4) * 3 - padding;
}

const utf8 = new TextEncoder();

/**
 * The file bytes of a data URL, else the stated byte size, else the UTF-8 length of the content's
 * compact JSON. Throws "The file byte size is invalid." for a stated size that is not a count.
 */
export function itemSizeBytes(content: ItemContent): number {
  const address = contentFileAddress(content);
  if (typeof address === "string") {
    const dataBytes = base64DataUrlByteLength(address);
    if (dataBytes !== undefined) return dataBytes;
  }
  const stated = statedByteSize(content);
  if (stated !== undefined) {
    if (typeof stated !== "number" || !Number.isSafeInteger(stated) || stated < 0) {
      throw new Error("The file byte size is invalid.");
    }
    return stated;
  }
  return utf8.encode(JSON.stringify(content)).length;
}
