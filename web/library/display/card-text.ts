// Formatting rules for cards: language colours and shares of a repository, platform names,
// the opening of a post, picture ratios and a video's poster time.
import * as linguistLanguages from "linguist-languages";

const NO_LANGUAGE_COLOUR = "#eaecef";

interface LinguistLanguage {
  name: string;
  aliases?: readonly string[];
  color?: string;
}

let languageTables: { canonical: Map<string, string>; colour: Map<string, string> } | null = null;

function tables() {
  if (languageTables) return languageTables;
  const canonical = new Map<string, string>();
  const colour = new Map<string, string>();
  for (const language of Object.values(linguistLanguages) as LinguistLanguage[]) {
    if (!language || typeof language.name !== "string") continue;
    canonical.set(language.name.toLowerCase(), language.name);
    for (const alias of language.aliases ?? []) canonical.set(alias.toLowerCase(), language.name);
    if (language.color) colour.set(language.name, language.color);
  }
  languageTables = { canonical, colour };
  return languageTables;
}

export function languageColour(language: string): string {
  const { canonical, colour } = tables();
  const name = canonical.get(language.trim().toLowerCase()) ?? language;
  return colour.get(name) ?? NO_LANGUAGE_COLOUR;
}

export interface RepositoryLanguage {
  name: string;
  bytes: number;
  color?: string;
}

export interface LanguageShare {
  name: string;
  bytes: number;
  color: string;
  percentage: number;
}

export function languageShares(languages: readonly RepositoryLanguage[]): LanguageShare[] {
  const counted = languages.filter((language) => Number.isFinite(language.bytes) && language.bytes > 0);
  const total = counted.reduce((sum, language) => sum + language.bytes, 0);
  if (!(total > 0)) return [];
  return [...counted]
    .sort((a, b) => b.bytes - a.bytes)
    .map((language) => ({
      name: language.name,
      bytes: language.bytes,
      color: language.color ?? languageColour(language.name),
      percentage: (language.bytes / total) * 100,
    }));
}

const PLATFORM_BY_HOST = new Map<string, string>([
  ["instagram.com", "Instagram"],
  ["tiktok.com", "TikTok"],
  ["vm.tiktok.com", "TikTok"],
  ["vt.tiktok.com", "TikTok"],
  ["pinterest.com", "Pinterest"],
  ["pin.it", "Pinterest"],
  ["youtube.com", "YouTube"],
  ["youtu.be", "YouTube"],
  ["x.com", "X"],
  ["twitter.com", "X"],
  ["facebook.com", "Facebook"],
  ["fb.watch", "Facebook"],
  ["threads.net", "Threads"],
  ["threads.com", "Threads"],
  ["reddit.com", "Reddit"],
  ["linkedin.com", "LinkedIn"],
  ["open.spotify.com", "Spotify"],
  ["github.com", "GitHub"],
]);

export function platformName(url: string): string {
  let host: string;
  try {
    host = new URL(url).hostname.toLowerCase();
  } catch {
    return url;
  }
  host = host.replace(/^(?:www\.|m\.)/, "");
  return PLATFORM_BY_HOST.get(host) ?? host;
}

export const OPENING_LIMIT = 120;

export interface OpeningSplit {
  opening?: string;
  rest: string;
}

function tidyRest(text: string): string {
  return text.trim().replace(/\r\n/g, "\n").replace(/\n[ \t]*(?:\n[ \t]*)+/g, "\n");
}

export function openingSplit(text: string): OpeningSplit {
  const normalised = text.normalize("NFKC").trim();
  const lineEnd = normalised.search(/\r?\n/);
  const firstLine = lineEnd === -1 ? normalised : normalised.slice(0, lineEnd);
  if (firstLine.length <= OPENING_LIMIT) {
    const opening = firstLine.trim();
    const rest = tidyRest(normalised.slice(firstLine.length));
    return opening ? { opening, rest } : { rest };
  }
  const sentence = /^[\s\S]*?[.!?](?=\s|$)/.exec(firstLine)?.[0];
  if (sentence && sentence.length <= OPENING_LIMIT) {
    return { opening: sentence.trim(), rest: tidyRest(normalised.slice(sentence.length)) };
  }
  return { rest: tidyRest(normalised) };
}

export interface PictureSize {
  width?: number;
  height?: number;
}

export const MIN_PICTURE_ASPECT = 4 / 5;
export const MAX_PICTURE_ASPECT = 1.91;

export function pictureAspect(picture: PictureSize | undefined): number {
  const ratio = picture?.width && picture?.height ? picture.width / picture.height : 4 / 3;
  return Math.min(MAX_PICTURE_ASPECT, Math.max(MIN_PICTURE_ASPECT, ratio));
}

export function isWide(ratio: number): boolean {
  return ratio > 1.2;
}

/** Where a video's poster frame is taken, in seconds. */
export function posterTime(durationSeconds: number): number {
  if (!Number.isFinite(durationSeconds) || durationSeconds < 2) return 0;
  return Math.min(15, Math.max(1, durationSeconds * 0.1));
}
