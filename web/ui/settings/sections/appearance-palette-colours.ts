// The colour tokens of every theme and palette, read from the design tokens' palette rules, so a
// miniature window can be painted in a palette other than the page's own.
import tokensCss from "../../appearance/tokens.css?raw";
import type { Theme } from "../../appearance/appearance-settings";

export type PaletteColours = Record<string, string>;

const RULE = /:root\[data-theme="(light|dark)"\]\[data-palette="([a-z]+)"\][^{]*\{([^}]*)\}/g;
const DECLARATION = /(--color-[a-z-]+)\s*:\s*([^;]+);/g;

export function parsePaletteColours(css: string): Map<string, PaletteColours> {
  const palettes = new Map<string, PaletteColours>();
  for (const [, theme, palette, body] of css.matchAll(RULE)) {
    const colours: PaletteColours = {};
    for (const [, name, value] of body.matchAll(DECLARATION)) colours[name] = value.trim();
    palettes.set(`${theme}/${palette}`, colours);
  }
  return palettes;
}

const PALETTE_COLOURS = parsePaletteColours(tokensCss);

export function paletteColours(theme: Theme, palette: string): PaletteColours {
  return PALETTE_COLOURS.get(`${theme}/${palette}`) ?? {};
}
