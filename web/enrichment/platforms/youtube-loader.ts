// A YouTube video read from the oEmbed endpoint and its watch page, with a check for a Short.
import { z } from "zod";
import type { ItemContentOf } from "../../library/record/item-content";
import type { FetchFunction } from "../ai-fetch";
import { readCappedText } from "../capped-body";
import { PageReaderSettings, readOpenGraphFacts, type PageDocument } from "../page-reader";
import { endpointUrl, withTimeout } from "./platform-endpoints";
import { postDocument } from "../links/prepared-link";
import { defined, type ClassificationOf, type PlatformResult } from "./platform-steps";

export const YOUTUBE_REQUEST_TIMEOUT_MS = 15_000;
const SHORT_POSTER = { width: 720, height: 1280 };

export type YouTubeVideo = ItemContentOf<"video"> extends infer V ? (V extends { video: infer I } ? I : never) : never;

export interface YouTubeLoad {
  title: string;
  description: string;
  thumbnail: { url: string; width?: number; height?: number };
  content: YouTubeVideo;
  isShort: boolean;
}

export interface YouTubeLoaderOptions {
  fetch: FetchFunction;
  // The watch page and oEmbed origin, and the picture origin: settings of the window.
  origin: string;
  pictureOrigin: string;
}

const httpAddress = z.string().refine((value) => {
  try {
    return ["http:", "https:"].includes(new URL(value).protocol);
  } catch {
    return false;
  }
});
const oEmbedSchema = z.object({
  title: z.string().trim().min(1),
  author_name: z.string().trim().min(1),
  thumbnail_url: httpAddress,
  thumbnail_width: z.number().int().positive().optional(),
  thumbnail_height: z.number().int().positive().optional(),
});

// "1:02:05" with hours, else "1:05"; empty for a missing or unusable length.
export function videoDuration(lengthSeconds: number | undefined): string {
  if (lengthSeconds === undefined || !Number.isSafeInteger(lengthSeconds) || lengthSeconds <= 0) return "";
  const hours = Math.floor(lengthSeconds / 3600);
  const minutes = Math.floor((lengthSeconds % 3600) / 60);
  const seconds = String(lengthSeconds % 60).padStart(2, "0");
  return hours > 0 ? `${hours}:${String(minutes).padStart(2, "0")}:${seconds}` : `${minutes}:${seconds}`;
}

// The JSON string after "shortDescription": in the watch page, decoded.
export function watchPageDescription(html: string): string | undefined {
  const match = /"shortDescription"\s*:\s*("(?:[^"\\]|\\.)*")/.exec(html);
  if (!match) return undefined;
  try {
    const text = (JSON.parse(match[1]) as string).trim();
    return text === "" ? undefined : text;
  } catch {
    return undefined;
  }
}

export function watchPageLength(html: string): number | undefined {
  const match = /"lengthSeconds"\s*:\s*"?(\d+)"?/.exec(html);
  return match ? Number(match[1]) : undefined;
}

export class YouTubeLoader {
  constructor(private readonly options: YouTubeLoaderOptions) {}

  watchUrl(id: string): string {
    return endpointUrl(this.options.origin, "/watch", { v: id });
  }

  shortPosterUrl(id: string): string {
    return endpointUrl(this.options.pictureOrigin, `/vi/${encodeURIComponent(id)}/oardefault.jpg`);
  }

  async load(id: string, call: { signal?: AbortSignal } = {}): Promise<YouTubeLoad> {
    const watchUrl = this.watchUrl(id);
    const [embed, watch, isShort] = await Promise.all([
      this.oEmbed(watchUrl, call.signal),
      this.watchPage(watchUrl, call.signal).catch(() => ""),
      this.isShort(id, call.signal),
    ]);
    const description = watchPageDescription(watch) ?? (watch ? readOpenGraphFacts(watch, watchUrl).description : undefined) ?? "";
    const thumbnail = isShort
      ? { url: this.shortPosterUrl(id), ...SHORT_POSTER }
      : defined({ url: embed.thumbnail_url, width: embed.thumbnail_width, height: embed.thumbnail_height });
    const content: YouTubeVideo = {
      title: embed.title,
      creator: embed.author_name,
      poster: thumbnail.url,
      duration: videoDuration(watchPageLength(watch)),
      source: "YouTube",
      youtubeId: id,
      isShort,
    };
    return { title: embed.title, description, thumbnail, content, isShort };
  }

  private async oEmbed(watchUrl: string, signal?: AbortSignal) {
    const response = await this.options.fetch(endpointUrl(this.options.origin, "/oembed", { url: watchUrl, format: "json" }), {
      headers: { accept: "application/json" },
      signal: withTimeout(YOUTUBE_REQUEST_TIMEOUT_MS, signal),
    });
    if (!response.ok) {
      await response.body?.cancel().catch(() => undefined);
      throw new Error(`YouTube oEmbed returned HTTP ${response.status}; the video may be private or removed.`);
    }
    const parsed = oEmbedSchema.safeParse(JSON.parse(await readCappedText(response)));
    if (!parsed.success) throw new Error("YouTube oEmbed answered without a title, a channel or a picture.");
    return parsed.data;
  }

  private async watchPage(watchUrl: string, signal?: AbortSignal): Promise<string> {
    const response = await this.options.fetch(watchUrl, {
      headers: { "accept-language": "en-US,en;q=0.9", "user-agent": PageReaderSettings.browserUserAgent },
      signal: withTimeout(YOUTUBE_REQUEST_TIMEOUT_MS, signal),
    });
    if (!response.ok) {
      await response.body?.cancel().catch(() => undefined);
      throw new Error(`YouTube returned HTTP ${response.status}.`);
    }
    return readCappedText(response);
  }

  private async isShort(id: string, signal?: AbortSignal): Promise<boolean> {
    try {
      const response = await this.options.fetch(this.shortPosterUrl(id), { method: "HEAD", signal: withTimeout(YOUTUBE_REQUEST_TIMEOUT_MS, signal) });
      await response.body?.cancel().catch(() => undefined);
      return response.ok;
    } catch {
      return false;
    }
  }
}

// The item and preview of a loaded video.
export function youTubeResult(classification: ClassificationOf<"youtube-video">, loaded: YouTubeLoad): PlatformResult {
  return {
    classification,
    item: { title: loaded.title, content: { kind: "video", video: loaded.content } },
    preview: defined({
      url: classification.normalizedUrl,
      title: loaded.title,
      description: loaded.description === "" ? undefined : loaded.description,
      image: loaded.thumbnail.url,
      siteName: "YouTube",
    }),
  };
}

// The post document of a video for the recipe check.
export function youTubePostDocument(classification: ClassificationOf<"youtube-video">, loaded: YouTubeLoad): PageDocument {
  return postDocument({
    url: classification.normalizedUrl,
    platform: "YouTube",
    title: loaded.title,
    author: loaded.content.creator,
    parts: [{ label: "Description", text: loaded.description }],
    pictures: [loaded.thumbnail.url],
  });
}
