export { faviconAddress, faviconServiceHost, setFaviconServiceHost, siteIconAddress, siteLogoFor } from "./site-icon-address";
export { ImageSourceResolverContext, SiteIcon, type ImageSourceResolver, useImageSourceResolver } from "./site-icon";
