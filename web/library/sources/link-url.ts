// Reading and normalising link URLs (WHATWG URL parsing and serialisation).

/** The text trimmed and parsed as an absolute URL, when its scheme is http or https. */
export function parseWebUrl(text: string): URL | undefined {
  let url: URL;
  try {
    url = new URL(text.trim());
  } catch {
    return undefined;
  }
  return url.protocol === "http:" || url.protocol === "https:" ? url : undefined;
}

const LINK_TRACKING_NAMES = new Set(["fbclid", "feature", "gclid", "mc_cid", "mc_eid", "si"]);

/** Tracking parameters removed from a link, matched on the lower-cased name. */
export function isLinkTrackingParameter(name: string): boolean {
  const lower = name.toLowerCase();
  return lower.startsWith("utm_") || LINK_TRACKING_NAMES.has(lower);
}

/**
 * Removes the parameters `drop` names, sorts the rest by name (stable, by UTF-16 code units) and
 * writes the query again; an empty query leaves no "?".
 */
export function rewriteQuery(url: URL, drop: (name: string) => boolean): void {
  const kept = new URLSearchParams();
  for (const [name, value] of url.searchParams) {
    if (!drop(name)) kept.append(name, value);
  }
  kept.sort();
  url.search = kept.toString();
}

/** The normalised text of a parsed http(s) URL: no fragment, no tracking parameters, sorted query, no trailing "/". */
export function normalizeLinkUrl(url: URL): string {
  const copy = new URL(url.href);
  copy.hash = "";
  copy.hostname = copy.hostname.toLowerCase();
  rewriteQuery(copy, isLinkTrackingParameter);
  if (copy.pathname !== "/") copy.pathname = copy.pathname.replace(/\/+$/, "");
  return copy.href;
}

/** `parseWebUrl`, then `normalizeLinkUrl`. */
export function normalizedLinkUrl(text: string): string | undefined {
  const url = parseWebUrl(text);
  return url ? normalizeLinkUrl(url) : undefined;
}

export const LINK_URL_ERROR = "Use an http or https link.";

/**
 * The URL stored in a new link item: no fragment, and no final "/" where it ends the path with
 * nothing after it (a "/" inside the query stays). Throws "Use an http or https link.".
 */
export function linkItemUrl(text: string): string {
  const url = parseWebUrl(text);
  if (!url) throw new Error(LINK_URL_ERROR);
  url.hash = "";
  const serialised = url.href;
  const pathEnds = url.search === "" && !serialised.endsWith("?");
  return pathEnds && serialised.endsWith("/") ? serialised.slice(0, -1) : serialised;
}

/** The path split at "/", empty segments dropped, each percent-decoded when it decodes. */
export function pathSegments(url: URL): string[] {
  return url.pathname
    .split("/")
    .filter((segment) => segment !== "")
    .map((segment) => {
      try {
        return decodeURIComponent(segment);
      } catch {
        return segment;
      }
    });
}

/** The host without one leading label of those given ("www", "m", "mobile"). */
export function hostWithoutPrefix(host: string, prefixes: readonly string[]): string {
  for (const prefix of prefixes) {
    if (host.startsWith(`${prefix}.`)) return host.slice(prefix.length + 1);
  }
  return host;
}
