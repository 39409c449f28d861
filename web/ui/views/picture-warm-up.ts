// Picture warm-up: the pictures and site icons of the first 80 items of a view, loaded once per
// window without a referrer, 600 ms after the list last changed.

export const WARM_UP_ITEMS = 80;
export const WARM_UP_DELAY_MS = 600;

/** The addresses to warm up, in order and each once, leaving out those already warmed. */
export function warmUpAddresses(
  items: readonly { picture?: string; siteIcon?: string }[],
  warmed: ReadonlySet<string>,
): string[] {
  const addresses = new Set<string>();
  for (const item of items.slice(0, WARM_UP_ITEMS)) {
    if (item.picture && item.picture.startsWith("https://")) addresses.add(item.picture);
    if (item.siteIcon) addresses.add(item.siteIcon);
  }
  return [...addresses].filter((address) => !warmed.has(address));
}

const warmedInWindow = new Set<string>();

/** Loads and decodes each picture once; failures are ignored. */
export function warmUpPictures(addresses: readonly string[], makeImage: () => HTMLImageElement = () => new Image()): void {
  for (const address of addresses) {
    if (warmedInWindow.has(address)) continue;
    warmedInWindow.add(address);
    const image = makeImage();
    image.referrerPolicy = "no-referrer";
    image.decoding = "async";
    image.src = address;
    void image.decode?.().catch(() => {});
  }
}

export function warmedPictures(): ReadonlySet<string> {
  return warmedInWindow;
}
