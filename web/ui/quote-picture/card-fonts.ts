// The card's fonts as data URLs: a DOM picture is drawn through an SVG image, which loads no
// outside files, so the faces it uses travel inside its style sheet.
import loraItalic from "@fontsource-variable/lora/files/lora-latin-wght-italic.woff2?url";
import loraNormal from "@fontsource-variable/lora/files/lora-latin-wght-normal.woff2?url";
import manropeNormal from "@fontsource-variable/manrope/files/manrope-latin-wght-normal.woff2?url";
import newsreaderItalic from "@fontsource-variable/newsreader/files/newsreader-latin-wght-italic.woff2?url";
import newsreaderNormal from "@fontsource-variable/newsreader/files/newsreader-latin-wght-normal.woff2?url";

export const CARD_FONT_FACES: readonly { family: string; style: "normal" | "italic"; weight: string; url: string }[] = [
  { family: "Lora Variable", style: "normal", weight: "400 700", url: loraNormal },
  { family: "Lora Variable", style: "italic", weight: "400 700", url: loraItalic },
  { family: "Newsreader Variable", style: "normal", weight: "200 800", url: newsreaderNormal },
  { family: "Newsreader Variable", style: "italic", weight: "200 800", url: newsreaderItalic },
  { family: "Manrope Variable", style: "normal", weight: "200 800", url: manropeNormal },
];

async function dataUrlOf(url: string): Promise<string> {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`The font ${url} couldn't be read (${response.status}).`);
  const bytes = new Uint8Array(await response.arrayBuffer());
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return `data:font/woff2;base64,${btoa(binary)}`;
}

let embedded: Promise<string> | null = null;

/** The @font-face rules with every face inlined; read once per window. */
export function cardFontCss(): Promise<string> {
  if (!embedded) {
    const building = Promise.all(
      CARD_FONT_FACES.map(
        async (face) =>
          `@font-face{font-family:"${face.family}";font-style:${face.style};font-weight:${face.weight};font-display:block;src:url(${await dataUrlOf(face.url)}) format("woff2");}`,
      ),
    ).then((rules) => rules.join("\n"));
    embedded = building;
    building.catch(() => {
      if (embedded === building) embedded = null;
    });
  }
  return embedded;
}
