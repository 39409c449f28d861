declare module "virtual:quarn-site-logos" {
  const pictures: Record<import("./site-logo-sources").SiteLogoName, string>;
  export default pictures;
}
