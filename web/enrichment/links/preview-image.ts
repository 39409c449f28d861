// The preview picture's facts: fetched with the preview time-out, once more with the longer
// one after a 429, a server error or a time-out; then its colours and pixel size. Any failure
// gives no facts.
import { headerPictureSize, type PictureColors, type PictureSize } from "../../documents/image-processing";
import type { FetchFunction } from "../ai-fetch";
import { withMapsAccessToken, type MapsAccess } from "../maps-settings";
import { PageReaderSettings } from "../page-reader";
import { fetchWebPicture, isWebImageFetchError, type WebPicture } from "../web-picture-fetch";
import type { PreviewImageFacts } from "./prepared-link";

export interface PreviewImageServices {
  fetch: FetchFunction;
  readColors(bytes: Uint8Array): Promise<PictureColors | undefined>;
  readSize(bytes: Uint8Array): Promise<PictureSize>;
  readMapsAccess(): MapsAccess;
  // The run's signal: once it fires there is no second attempt.
  signal?: AbortSignal;
  download?: (fetch: FetchFunction, address: string, timeoutMs: number, publicOnly: boolean) => Promise<WebPicture>;
}

function isTimeout(error: unknown): boolean {
  return error instanceof Error && (error.name === "TimeoutError" || error.name === "AbortError");
}

export function isRetriedPreviewFailure(error: unknown): boolean {
  if (isWebImageFetchError(error) && error.status !== undefined) return error.status === 429 || error.status >= 500;
  return isTimeout(error);
}

export function previewImageInspector(services: PreviewImageServices): (address: string) => Promise<PreviewImageFacts> {
  const download = services.download ?? fetchWebPicture;
  return async (address) => {
    try {
      const target = withMapsAccessToken(address, services.readMapsAccess());
      // The address comes from a fetched page: only public hosts are reached.
      const attempt = (timeoutMs: number) => download(services.fetch, target, timeoutMs, true);
      let picture: WebPicture;
      try {
        picture = await attempt(PageReaderSettings.previewImageTimeoutMs);
      } catch (error) {
        if (services.signal?.aborted || !isRetriedPreviewFailure(error)) throw error;
        picture = await attempt(PageReaderSettings.previewImageRetryTimeoutMs);
      }
      const colors = await services.readColors(picture.bytes).catch(() => undefined);
      const size = headerPictureSize(picture.bytes) ?? (await services.readSize(picture.bytes).catch(() => undefined));
      const facts: PreviewImageFacts = {};
      if (colors) Object.assign(facts, { dominantColor: colors.dominantColor, palette: colors.palette });
      if (size) Object.assign(facts, { width: size.width, height: size.height });
      return facts;
    } catch {
      return {};
    }
  };
}
