// Where the platform readers reach GitHub's API, YouTube, YouTube's pictures and TikTok: window
// settings with the public services as their defaults, so tests and other set-ups can point
// them elsewhere. The paths and query keys stay fixed in the readers.
import { z } from "zod";
import { localSetting, type LocalSettingHost } from "../../ui/appearance/local-setting";

export interface PlatformEndpoints {
  githubApi: string;
  youtube: string;
  youtubePictures: string;
  tiktok: string;
}

export const PLATFORM_ENDPOINT_SETTINGS = {
  githubApi: { key: "quarn.github-api-origin", fallback: "https://api.github.com" },
  youtube: { key: "quarn.youtube-origin", fallback: "https://www.youtube.com" },
  youtubePictures: { key: "quarn.youtube-picture-origin", fallback: "https://i.ytimg.com" },
  tiktok: { key: "quarn.tiktok-origin", fallback: "https://www.tiktok.com" },
} as const;

const originSchema = z.string().refine((value) => {
  try {
    return ["https:", "http:"].includes(new URL(value).protocol);
  } catch {
    return false;
  }
});

export function readPlatformEndpoints(host?: LocalSettingHost): PlatformEndpoints {
  const read = (name: keyof PlatformEndpoints) => {
    const { key, fallback } = PLATFORM_ENDPOINT_SETTINGS[name];
    return new URL(localSetting(key, originSchema, fallback, host).read()).origin;
  };
  return { githubApi: read("githubApi"), youtube: read("youtube"), youtubePictures: read("youtubePictures"), tiktok: read("tiktok") };
}

// An address under an endpoint: its origin with the path and query given.
export function endpointUrl(origin: string, path: string, query: Record<string, string> = {}): string {
  const url = new URL(path, origin);
  for (const [key, value] of Object.entries(query)) url.searchParams.set(key, value);
  return url.href;
}

// The run's abort signal together with a time-out for one request.
export function withTimeout(timeoutMs: number, signal?: AbortSignal): AbortSignal {
  const timeout = AbortSignal.timeout(timeoutMs);
  return signal ? AbortSignal.any([signal, timeout]) : timeout;
}
