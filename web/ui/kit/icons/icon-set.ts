// The converted icon set, made at build time from the icon manifest.
import iconSet from "virtual:quarn-icon-set";

export const icons = iconSet;
