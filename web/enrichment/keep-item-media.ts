// The keep-item-media job: the web pictures an item's content points to are downloaded into the
// item's folder and the content is pointed at the kept files. A picture that fails once is not
// tried again while this page lives.
import { headerPictureSize, PIXEL_LIMIT, TOO_LARGE, type PreparedPicture } from "../documents/image-processing";
import type { LibraryItem } from "../library/repositories/item-repository";
import { replacePictureUrls, webPictureUrls } from "../library/record/item-pictures";
import { createLogger, type Logger } from "../library/logger";
import type { ItemFile } from "../library/repositories/item-repository";
import { readCappedBytes, declaresMoreThan } from "./capped-body";
import type { JobBody } from "./job-table";
import { withMapsAccessToken, type MapsAccess } from "./maps-settings";
import { runItemWrites } from "./run-writes";

// A picture's bytes are held in the page while they are read and prepared: far above any picture
// a page shows, far below what a hostile answer could make the page hold.
export const KEPT_PICTURE_LIMIT_BYTES = 25_000_000;
export const KEPT_PICTURE_TOO_LARGE = "The picture exceeded the download limit.";
export const KEPT_PICTURE_TIMEOUT_MS = 20_000;

export interface KeepItemMediaOptions {
  prepareForKeeping(bytes: Uint8Array, mediaType?: string): Promise<PreparedPicture>;
  readMapsAccess(): MapsAccess;
  // Lives as long as the page.
  failedPictureUrls: Set<string>;
  logger?: Logger;
}

const EXTENSIONS: Record<string, string> = { "image/png": "png", "image/gif": "gif", "image/webp": "webp" };

export function keptPictureExtension(mediaType: string): string {
  return EXTENSIONS[mediaType] ?? "jpg";
}

// The error as it may be logged: never with the access token in it.
function withoutSecret(error: unknown, secret: string | undefined): unknown {
  if (!secret) return error;
  const text = error instanceof Error ? `${error.name}: ${error.message}` : String(error);
  return text.includes(secret) ? new Error(text.replaceAll(secret, "…")) : error instanceof Error ? new Error(error.message) : error;
}

// A picture whose header names more pixels than can be read is refused from its first bytes,
// before the rest is downloaded.
function refuseLargePicture(head: Uint8Array): void {
  const size = headerPictureSize(head);
  if (size && size.width * size.height > PIXEL_LIMIT) throw new Error(TOO_LARGE);
}

function waitingUrls(item: LibraryItem, failed: ReadonlySet<string>): string[] {
  return webPictureUrls(item.content).filter((url) => !failed.has(url));
}

export function keepItemMediaBody(options: KeepItemMediaOptions): JobBody<{ itemId: string }, boolean> {
  const log = options.logger ?? createLogger("keep-item-media");
  const failed = options.failedPictureUrls;
  return {
    // One query answers the candidates and their web picture addresses; pictures that failed
    // in this page are left out here.
    async findWaiting({ library }) {
      const candidates = await library.items.listItemsWithWebPictures();
      return candidates.filter((item) => item.addresses.some((url) => !failed.has(url))).map((item) => ({ itemId: item.id }));
    },

    async run({ itemId }, { library, app, signal }) {
      const [item] = await library.items.getItemsByIds([itemId]);
      if (!item) return false;
      const kept = new Map<string, string>();
      const files: ItemFile[] = [];
      const access = options.readMapsAccess();
      for (const url of waitingUrls(item, failed)) {
        if (signal.aborted) continue;
        try {
          const timeout = AbortSignal.timeout(KEPT_PICTURE_TIMEOUT_MS);
          const response = await app.pictures.fetch(withMapsAccessToken(url, access), {
            signal: AbortSignal.any([signal, timeout]),
            // Picture addresses come from fetched pages: only public hosts are reached.
            publicOnly: true,
          } as RequestInit);
          if (response.status < 200 || response.status > 299) {
            await response.body?.cancel().catch(() => undefined);
            throw new Error(`The picture returned HTTP ${response.status}.`);
          }
          if (declaresMoreThan(response, KEPT_PICTURE_LIMIT_BYTES)) {
            await response.body?.cancel().catch(() => undefined);
            throw new Error(KEPT_PICTURE_TOO_LARGE);
          }
          const bytes =
            (await readCappedBytes(response, KEPT_PICTURE_LIMIT_BYTES, KEPT_PICTURE_TOO_LARGE, refuseLargePicture)) ?? new Uint8Array();
          const prepared = await options.prepareForKeeping(bytes, response.headers.get("content-type") ?? undefined);
          const path = `files/${await app.pictures.pictureName(url)}.${keptPictureExtension(prepared.mediaType)}`;
          kept.set(url, path);
          files.push({ path, bytes: prepared.bytes });
        } catch (error) {
          if (signal.aborted) continue;
          log.warn("⚠️ Couldn't keep an item's linked image.", { itemId, error: withoutSecret(error, access.accessToken) });
          failed.add(url);
        }
      }
      if (kept.size === 0 || signal.aborted) return false;
      const writes = runItemWrites(library.items, signal);
      const changed = await writes.changeItemWithFiles(itemId, files, (record) => ({
        ...record,
        content: replacePictureUrls(record.content, kept),
      }));
      return changed !== null;
    },

    onFailure({ itemId }, { error, isTimeout, durationMs }) {
      if (isTimeout) log.warn("⏱️ Keeping web pictures ran out of time.", { itemId, durationMs });
      else log.error("❌ Keeping web pictures failed.", error, { itemId, durationMs });
    },

    async onIdle({ app }) {
      await app.refreshItems();
    },
  };
}
