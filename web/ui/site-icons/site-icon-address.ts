// Which logo a link shows: a built-in one for the platforms the library knows, else the
// favicon service's picture for the page's host.
import pictures from "virtual:quarn-site-logos";
import { SITE_LOGO_SOURCES } from "./site-logo-sources";

export interface SiteLogo {
  platform: string;
  src: string;
}

/** The favicon service's host, a setting; "/s2/favicons" with `domain` and `sz` is asked of it. */
let faviconServiceOrigin = "https://www.google.com";

export function faviconServiceHost(): string {
  return faviconServiceOrigin;
}

export function setFaviconServiceHost(origin: string): void {
  faviconServiceOrigin = origin.replace(/\/+$/, "");
}

export const FAVICON_SIZE = 64;

function hostOf(text: string): string {
  try {
    return new URL(text).hostname.toLowerCase();
  } catch {
    return text.toLowerCase();
  }
}

export function siteLogoFor(addressOrHost: string): SiteLogo | undefined {
  let host = hostOf(addressOrHost.trim());
  if (host.startsWith("www.")) host = host.slice(4);
  const exact = SITE_LOGO_SOURCES.find((s) => s.hosts.includes(host));
  const match = exact ?? SITE_LOGO_SOURCES.find((s) => s.hosts.some((h) => host.endsWith(`.${h}`)));
  return match ? { platform: match.platform, src: pictures[match.platform] } : undefined;
}

export function faviconAddress(host: string): string {
  return `${faviconServiceOrigin}/s2/favicons?domain=${encodeURIComponent(host)}&sz=${FAVICON_SIZE}`;
}

/** The picture to show for a page address; undefined when the address is not one. */
export function siteIconAddress(address: string): { src: string; builtIn: boolean } | undefined {
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    return undefined;
  }
  // An address without a host (a file or mailto address) has no site to show.
  if (!url.hostname) return undefined;
  const logo = siteLogoFor(address);
  if (logo) return { src: logo.src, builtIn: true };
  return { src: faviconAddress(url.hostname), builtIn: false };
}
