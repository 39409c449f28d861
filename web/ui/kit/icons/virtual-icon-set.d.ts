declare module "virtual:quarn-icon-set" {
  const iconSet: Record<import("./icon-manifest").IconName, import("./icon-format").IconData>;
  export default iconSet;
}
