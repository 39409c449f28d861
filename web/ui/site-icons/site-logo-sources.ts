// The built-in site logos: which hosts share each picture, its size, and the artwork it is drawn
// from (a simple-icons glyph on a tile in the platform's colour; LinkedIn is drawn here).
import { PLATFORM_HOSTS as HOSTS } from "../../library/sources/platform-hosts.ts";

export interface SiteLogoSource {
  platform: SiteLogoName;
  hosts: readonly string[];
  /** Square size in pixels; undefined for a logo kept as a separate web asset. */
  size: number;
  /** A simple-icons slug, or a complete SVG of our own. */
  artwork: { simpleIcon: string; tile: string } | { svg: string };
  separateAsset?: boolean;
}

export type SiteLogoName = "x" | "instagram" | "youtube" | "spotify" | "github" | "linkedin" | "pinterest" | "tiktok";

const LINKEDIN_SVG =
  '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">' +
  '<rect width="24" height="24" rx="5.5" fill="#0a66c2"/>' +
  '<circle cx="6.6" cy="6.4" r="1.85" fill="#fff"/>' +
  '<rect x="5" y="9.4" width="3.2" height="9.6" rx="0.4" fill="#fff"/>' +
  '<path fill="#fff" d="M10.4 9.4h3v1.35c.55-.95 1.75-1.65 3.35-1.65 2.95 0 3.85 1.85 3.85 4.7V19h-3.2v-4.6c0-1.35-.35-2.4-1.75-2.4s-2.05 1.05-2.05 2.5V19h-3.2z"/>' +
  "</svg>";

/** In table order: the first suffix match wins. */
export const SITE_LOGO_SOURCES: readonly SiteLogoSource[] = [
  { platform: "x", hosts: [HOSTS.x.current, HOSTS.x.former], size: 128, artwork: { simpleIcon: "x", tile: "#000000" } },
  {
    platform: "instagram",
    hosts: [HOSTS.instagram.main],
    size: 128,
    artwork: { simpleIcon: "instagram", tile: "#e1306c" },
    separateAsset: true,
  },
  {
    platform: "youtube",
    hosts: [HOSTS.youtube.main, HOSTS.youtube.shortLink],
    size: 128,
    artwork: { simpleIcon: "youtube", tile: "#ff0000" },
  },
  {
    platform: "spotify",
    hosts: ["spotify.com", HOSTS.spotify.shortLinks[0]],
    size: 48,
    artwork: { simpleIcon: "spotify", tile: "#1ed760" },
  },
  { platform: "github", hosts: [HOSTS.github.web], size: 32, artwork: { simpleIcon: "github", tile: "#181717" } },
  { platform: "linkedin", hosts: [HOSTS.linkedin.main], size: 64, artwork: { svg: LINKEDIN_SVG } },
  {
    platform: "pinterest",
    hosts: [HOSTS.pinterest.main, HOSTS.pinterest.shortLink],
    size: 128,
    artwork: { simpleIcon: "pinterest", tile: "#bd081c" },
  },
  {
    platform: "tiktok",
    hosts: [HOSTS.tiktok.main, ...HOSTS.tiktok.shortLinks],
    size: 32,
    artwork: { simpleIcon: "tiktok", tile: "#000000" },
  },
];
