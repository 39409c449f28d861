// The card drawn to a PNG at three times its size, with its fonts inlined.
import { toBlob } from "html-to-image";
import { cardFontCss } from "./card-fonts";
import { CARD_HEIGHT, CARD_WIDTH, NOT_ON_PAGE_MESSAGE, PICTURE_SCALE } from "./quote-picture-rules";

export async function renderCard(card: HTMLElement | null): Promise<Blob> {
  if (!card || !card.isConnected) throw new Error(NOT_ON_PAGE_MESSAGE);
  const fontEmbedCSS = await cardFontCss();
  await document.fonts?.ready;
  const options = { width: CARD_WIDTH, height: CARD_HEIGHT, pixelRatio: PICTURE_SCALE, canvasWidth: CARD_WIDTH, canvasHeight: CARD_HEIGHT, fontEmbedCSS, cacheBust: false };
  const blob = await toBlob(card, options);
  if (!blob) throw new Error("The picture couldn't be drawn.");
  return blob.type === "image/png" ? blob : new Blob([await blob.arrayBuffer()], { type: "image/png" });
}
