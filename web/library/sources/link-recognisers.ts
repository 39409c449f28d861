// Recognisers that turn a known platform's URL into a classification decided by the URL alone.
import { hostWithoutPrefix, normalizeLinkUrl, parseWebUrl, pathSegments } from "./link-url";
import { PLATFORM_HOSTS as HOSTS } from "./platform-hosts";
import type { SourceClassification, SpotifySubtype } from "./source-classification";

type Recogniser = (url: URL, normalizedUrl: string) => SourceClassification | undefined;

const byUrl = { confidence: 1, decidedBy: "url" } as const;

function canonical(href: string): string {
  return new URL(href).href;
}

const GITHUB_RESERVED = new Set([
  "about",
  "apps",
  "collections",
  "codespaces",
  "events",
  "explore",
  "features",
  "join",
  "login",
  "marketplace",
  "new",
  "notifications",
  "organizations",
  "orgs",
  "pricing",
  "search",
  "settings",
  "sponsors",
  "topics",
  "users",
]);
const GITHUB_NAME = /^[A-Za-z0-9_.-]+$/;
const GITHUB_THREADS = { issues: "issue", pull: "pull-request", discussions: "discussion" } as const;
const DIGITS = /^\d+$/;

const recogniseGithub: Recogniser = (url, normalizedUrl) => {
  if (hostWithoutPrefix(url.hostname, ["www"]) !== HOSTS.github.web) return undefined;
  const segments = pathSegments(url);
  if (segments.length === 0 || GITHUB_RESERVED.has(segments[0].toLowerCase())) return undefined;
  const base = { normalizedUrl, ...byUrl, linkKind: "github", itemKind: "github" } as const;
  if (segments.length === 1) return { ...base, github: { subtype: "profile", username: segments[0] } };
  const [owner, repository] = segments;
  if (!GITHUB_NAME.test(owner) || !GITHUB_NAME.test(repository)) return undefined;
  if (segments.length === 2) return { ...base, github: { subtype: "repository", owner, repository } };
  if (segments.length !== 4 || !Object.hasOwn(GITHUB_THREADS, segments[2]) || !DIGITS.test(segments[3])) return undefined;
  const number = Number(segments[3]);
  if (number < 1 || number > Number.MAX_SAFE_INTEGER) return undefined;
  const subtype = GITHUB_THREADS[segments[2] as keyof typeof GITHUB_THREADS];
  return { ...base, github: { subtype, owner, repository, number } };
};

const YOUTUBE_ID = /^[A-Za-z0-9_-]{11}$/;
const YOUTUBE_HOSTS = new Set<string>([HOSTS.youtube.main, HOSTS.youtube.mobile, HOSTS.youtube.music, HOSTS.youtube.privacyEmbed]);

const recogniseYoutube: Recogniser = (url) => {
  const host = hostWithoutPrefix(url.hostname, ["www"]);
  let id: string | null | undefined;
  if (host === HOSTS.youtube.shortLink) {
    id = pathSegments(url)[0];
  } else if (YOUTUBE_HOSTS.has(host)) {
    const segments = pathSegments(url);
    if (url.pathname === "/watch") id = url.searchParams.get("v");
    else if (["shorts", "embed", "live"].includes(segments[0])) id = segments[1];
  } else {
    return undefined;
  }
  if (!id || !YOUTUBE_ID.test(id)) return undefined;
  return {
    normalizedUrl: canonical(`https://${HOSTS.youtube.canonical}/watch?v=${id}`),
    ...byUrl,
    linkKind: "youtube-video",
    itemKind: "video",
    youtube: { id },
  };
};

const SPOTIFY_TYPED = new Set<SpotifySubtype>(["track", "album", "artist", "playlist", "show", "episode", "audiobook", "user"]);
const SPOTIFY_ID = /^[A-Za-z0-9]{10,64}$/;
const SPOTIFY_HOSTS = new Set<string>([HOSTS.spotify.open, HOSTS.spotify.play, HOSTS.spotify.embed]);

const recogniseSpotify: Recogniser = (url, normalizedUrl) => {
  const host = hostWithoutPrefix(url.hostname, ["www"]);
  const page = { normalizedUrl, ...byUrl, linkKind: "spotify", itemKind: "spotify", spotify: { subtype: "page" } } as const;
  if ((HOSTS.spotify.shortLinks as readonly string[]).includes(host)) return page;
  if (!SPOTIFY_HOSTS.has(host)) return undefined;
  let segments = pathSegments(url);
  if (segments[0]?.startsWith("intl-")) segments = segments.slice(1);
  if (segments[0] === "embed" || segments[0] === "embed-podcast") segments = segments.slice(1);
  const [subtype, id] = segments;
  if (SPOTIFY_TYPED.has(subtype as SpotifySubtype) && id && (subtype === "user" || SPOTIFY_ID.test(id))) {
    return {
      normalizedUrl: canonical(`https://${HOSTS.spotify.open}/${subtype}/${encodeURIComponent(id)}`),
      ...byUrl,
      linkKind: "spotify",
      itemKind: "spotify",
      spotify: { subtype: subtype as SpotifySubtype, id },
    };
  }
  return page;
};

const recogniseMapsPlace: Recogniser = (url, normalizedUrl) => {
  const host = hostWithoutPrefix(url.hostname, ["www"]);
  const isPlace =
    host === HOSTS.googleMaps.appShortLink ||
    host === HOSTS.googleMaps.mapsSubHost ||
    (HOSTS.googleMaps.countryHost.test(host) && url.pathname.startsWith("/maps")) ||
    (HOSTS.appleMaps.hosts as readonly string[]).includes(host);
  return isPlace ? { normalizedUrl, ...byUrl, linkKind: "maps-place", itemKind: "place" } : undefined;
};

const INSTAGRAM_KINDS = new Set(["p", "reel", "reels", "tv"]);

const recogniseInstagram: Recogniser = (url) => {
  if (hostWithoutPrefix(url.hostname, ["www", "m"]) !== HOSTS.instagram.main) return undefined;
  const segments = pathSegments(url);
  const [kind, shortcode] = INSTAGRAM_KINDS.has(segments[0]) ? [segments[0], segments[1]] : [segments[1], segments[2]];
  if (!kind || !INSTAGRAM_KINDS.has(kind) || !shortcode) return undefined;
  const written = kind === "reels" ? "reel" : kind;
  return {
    normalizedUrl: canonical(`https://${HOSTS.instagram.canonical}/${written}/${encodeURIComponent(shortcode)}/`),
    ...byUrl,
    linkKind: "instagram-post",
    itemKind: "post",
    post: { shortcode },
  };
};

const recogniseTiktok: Recogniser = (url, normalizedUrl) => {
  const host = hostWithoutPrefix(url.hostname, ["www", "m"]);
  if ((HOSTS.tiktok.shortLinks as readonly string[]).includes(host)) {
    return { normalizedUrl, ...byUrl, linkKind: "tiktok-post", itemKind: "post" };
  }
  if (host !== HOSTS.tiktok.main) return undefined;
  const [first, format, id] = pathSegments(url);
  if (!first?.startsWith("@") || (format !== "video" && format !== "photo") || !id || !DIGITS.test(id)) return undefined;
  const handle = first.slice(1);
  return {
    normalizedUrl: canonical(`https://${HOSTS.tiktok.canonical}/@${encodeURIComponent(handle)}/${format}/${id}`),
    ...byUrl,
    linkKind: "tiktok-post",
    itemKind: "post",
    post: { handle, id },
  };
};

const recogniseLinkedin: Recogniser = (url, normalizedUrl) => {
  if (hostWithoutPrefix(url.hostname, ["www", "m"]) !== HOSTS.linkedin.main) return undefined;
  const segments = pathSegments(url);
  let id: string | undefined;
  if (segments[0] === "posts") id = segments[1];
  else if (segments[0] === "feed" && segments[1] === "update") id = segments[2];
  if (!id) return undefined;
  return { normalizedUrl, ...byUrl, linkKind: "linkedin-post", itemKind: "post", post: { id } };
};

const PIN_ID = /^(?:.*-)?(\d+)$/;

const recognisePinterest: Recogniser = (url) => {
  const host = hostWithoutPrefix(url.hostname, ["www"]);
  if (host === HOSTS.pinterest.shortLink) {
    return { normalizedUrl: url.href, ...byUrl, linkKind: "pinterest-pin", itemKind: "image" };
  }
  if (!HOSTS.pinterest.host.test(host)) return undefined;
  const segments = pathSegments(url);
  if (segments[0] !== "pin" || segments[1] === undefined) return undefined;
  const match = PIN_ID.exec(segments[1]);
  if (!match) return undefined;
  return {
    normalizedUrl: canonical(`https://${HOSTS.pinterest.canonical}/pin/${match[1]}/`),
    ...byUrl,
    linkKind: "pinterest-pin",
    itemKind: "image",
  };
};

const X_USERNAME = /^[A-Za-z0-9_]{1,15}$/;

const recogniseX: Recogniser = (url) => {
  const host = hostWithoutPrefix(url.hostname, ["www", "mobile"]);
  if (host !== HOSTS.x.current && host !== HOSTS.x.former) return undefined;
  const [username, status, id] = pathSegments(url);
  if (status !== "status" || !username || !X_USERNAME.test(username) || !id || !DIGITS.test(id)) return undefined;
  return {
    normalizedUrl: canonical(`https://${HOSTS.x.current}/${username}/status/${id}`),
    ...byUrl,
    linkKind: "x-post",
    itemKind: "post",
    post: { id, username },
  };
};

const RECOGNISERS: readonly Recogniser[] = [
  recogniseGithub,
  recogniseYoutube,
  recogniseSpotify,
  recogniseMapsPlace,
  recogniseInstagram,
  recogniseTiktok,
  recogniseLinkedin,
  recognisePinterest,
  recogniseX,
];

/** The classification of a known platform's link, or nothing. */
export function recognizeLink(text: string): SourceClassification | undefined {
  const url = parseWebUrl(text);
  if (!url) return undefined;
  const normalizedUrl = normalizeLinkUrl(url);
  for (const recognise of RECOGNISERS) {
    const answer = recognise(url, normalizedUrl);
    if (answer) return answer;
  }
  return undefined;
}
