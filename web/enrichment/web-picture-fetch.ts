// One web picture fetched the way a browser would: redirects followed by hand, a size limit
// checked on the announced length and on the stream, and a recognisable error for bot challenges.
import type { FetchFunction } from "./ai-fetch";
import { BodyLimitError, declaresMoreThan, readCappedBytes } from "./capped-body";
import { PageReaderSettings } from "./page-reader";

export const WEB_PICTURE_TYPES = ["image/avif", "image/gif", "image/jpeg", "image/png", "image/webp"] as const;
const REDIRECT_STATUSES = new Set([301, 302, 303, 307, 308]);

export const TOO_MANY_REDIRECTS = "The image redirected too many times.";
export const NOT_A_RASTER_IMAGE = "The remote URL did not return a supported raster image.";
export const IMAGE_TOO_LARGE = "The remote image exceeded the download limit.";
export const NO_IMAGE_BODY = "The remote image had no response body.";

export class WebImageFetchError extends Error {
  readonly status?: number;
  readonly challenged: boolean;

  constructor(message: string, options: { status?: number; challenged?: boolean } = {}) {
    super(message);
    this.name = "WebImageFetchError";
    this.status = options.status;
    this.challenged = options.challenged ?? false;
  }
}

export function isWebImageFetchError(error: unknown): error is WebImageFetchError {
  return error instanceof Error && error.name === "WebImageFetchError";
}

export interface WebPicture {
  bytes: Uint8Array;
  mediaType: string;
}

function pictureHeaders(address: URL): Record<string, string> {
  return {
    Accept: "image/avif,image/webp,image/apng,image/*,*/*;q=0.8",
    "Accept-Language": "en-US,en;q=0.9",
    Referer: `${address.origin}/`,
    "Sec-Fetch-Dest": "image",
    "Sec-Fetch-Mode": "no-cors",
    "Sec-Fetch-Site": "same-site",
    "User-Agent": PageReaderSettings.browserUserAgent,
  };
}

async function cancel(response: Response): Promise<void> {
  await response.body?.cancel().catch(() => undefined);
}

// One time-out covers the whole download, redirects and body included.
export async function fetchWebPicture(
  fetch: FetchFunction,
  address: string,
  timeoutMs: number = PageReaderSettings.requestTimeoutMs,
  // For addresses found in fetched pages: only public hosts are reached.
  publicOnly = false,
): Promise<WebPicture> {
  const signal = AbortSignal.timeout(timeoutMs);
  let current = new URL(address);
  let redirects = 0;
  let response: Response;
  for (;;) {
    response = await fetch(current.href, { headers: pictureHeaders(current), redirect: "manual", signal, ...(publicOnly && { publicOnly }) } as RequestInit);
    const location = response.headers.get("location");
    if (!REDIRECT_STATUSES.has(response.status) || location === null) break;
    await cancel(response);
    if (redirects >= PageReaderSettings.maximumRedirects) throw new WebImageFetchError(TOO_MANY_REDIRECTS);
    redirects += 1;
    current = new URL(location, current);
  }
  if (response.status < 200 || response.status > 299) {
    await cancel(response);
    throw new WebImageFetchError(`The remote server returned HTTP ${response.status}.`, {
      status: response.status,
      challenged: response.headers.get("cf-mitigated") === "challenge",
    });
  }
  const mediaType = (response.headers.get("content-type") ?? "").split(";")[0].trim().toLowerCase();
  if (!(WEB_PICTURE_TYPES as readonly string[]).includes(mediaType)) {
    await cancel(response);
    throw new WebImageFetchError(NOT_A_RASTER_IMAGE);
  }
  if (declaresMoreThan(response, PageReaderSettings.maximumImageBytes)) {
    await cancel(response);
    throw new WebImageFetchError(IMAGE_TOO_LARGE);
  }
  let bytes: Uint8Array | null;
  try {
    bytes = await readCappedBytes(response, PageReaderSettings.maximumImageBytes, IMAGE_TOO_LARGE);
  } catch (error) {
    if (error instanceof BodyLimitError) throw new WebImageFetchError(IMAGE_TOO_LARGE);
    throw error;
  }
  if (!bytes) throw new WebImageFetchError(NO_IMAGE_BODY);
  return { bytes, mediaType };
}
