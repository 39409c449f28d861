// Hosts of the outside services that display links point at.
export const DISPLAY_SERVICE_HOSTS = {
  appleMaps: "maps.apple.com",
  googleMaps: "www.google.com",
  waze: "waze.com",
  xShare: "x.com",
  linkedinShare: "www.linkedin.com",
  redditShare: "www.reddit.com",
} as const;
