// Hosts of social services whose pages are read only for their Open Graph data when no
// recogniser knows the address.
import { PLATFORM_HOSTS } from "../../library/sources/platform-hosts";

export const OG_HOSTS: readonly string[] = [
  "facebook.com",
  "fb.watch",
  PLATFORM_HOSTS.instagram.main,
  PLATFORM_HOSTS.linkedin.main,
  PLATFORM_HOSTS.spotify.open,
  ...PLATFORM_HOSTS.spotify.shortLinks,
  PLATFORM_HOSTS.pinterest.main,
  "reddit.com",
  "redd.it",
  "snapchat.com",
  "threads.net",
  "threads.com",
  PLATFORM_HOSTS.tiktok.main,
  PLATFORM_HOSTS.x.current,
  PLATFORM_HOSTS.x.former,
];

// The host after dropping one leading www, m or mobile label equals a listed host or ends
// with "." and one.
export function isOgHost(address: string): boolean {
  let host: string;
  try {
    host = new URL(address).hostname.toLowerCase();
  } catch {
    return false;
  }
  host = host.replace(/^(?:www|m|mobile)\./, "");
  return OG_HOSTS.some((known) => host === known || host.endsWith(`.${known}`));
}
