// Host names of the outside platforms that links are recognised for. Host names are lower-case,
// without a leading "www" label unless stated.

export const PLATFORM_HOSTS = {
  github: {
    web: "github.com",
  },
  youtube: {
    shortLink: "youtu.be",
    main: "youtube.com",
    mobile: "m.youtube.com",
    music: "music.youtube.com",
    privacyEmbed: "youtube-nocookie.com",
    /** Host of the canonical watch URL. */
    canonical: "www.youtube.com",
  },
  spotify: {
    shortLinks: ["spotify.link", "spoti.fi"],
    open: "open.spotify.com",
    play: "play.spotify.com",
    embed: "embed.spotify.com",
  },
  googleMaps: {
    appShortLink: "maps.app.goo.gl",
    mapsSubHost: "maps.google.com",
    /** A Google country host: the label google, a dot and any run of lower-case letters and dots. */
    countryHost: /^google\.[a-z.]+$/,
  },
  appleMaps: {
    hosts: ["maps.apple.com", "maps.apple"],
  },
  instagram: {
    main: "instagram.com",
    canonical: "www.instagram.com",
  },
  tiktok: {
    shortLinks: ["vm.tiktok.com", "vt.tiktok.com"],
    main: "tiktok.com",
    canonical: "www.tiktok.com",
  },
  linkedin: {
    main: "linkedin.com",
  },
  pinterest: {
    shortLink: "pin.it",
    /** A Pinterest host: one that is, or ends with a dot followed by, pinterest and a dot-separated ending. */
    host: /(?:^|\.)pinterest\.[a-z.]+$/,
    main: "pinterest.com",
    canonical: "www.pinterest.com",
  },
  x: {
    current: "x.com",
    former: "twitter.com",
  },
} as const;

/** Base for reading root-relative paths and bare file paths as URLs; no real link uses its host. */
export const SOURCE_KEY_PLACEHOLDER_BASE = "https://source-key.quarn.invalid/";
