// A Pinterest pin read as a picture from its page; the recipe check reads the page the pin
// came from when the pin names one.
import type { PageDocument } from "../page-reader";
import { parseHtmlDocument } from "../html-document";
import { decodedText } from "./post-text";
import type { SocialPageReader } from "./social-pages";
import type { ClassificationOf, LinkPreparationSteps, PlatformResult } from "./platform-steps";
import { plainClassification, postDocument } from "../links/prepared-link";

export interface PinterestDependencies {
  pages: SocialPageReader;
  // For the source page the pin names.
  publicPages: SocialPageReader;
  steps: LinkPreparationSteps;
}

// The pin's source page as a whole page document, else the post document of the pin's page.
export async function readPinSource(pin: PageDocument, publicPages: SocialPageReader): Promise<PageDocument> {
  const source = parseHtmlDocument(pin.html).querySelector('meta[property="pinterestapp:source"]')?.getAttribute("content")?.trim();
  if (source && /^https?:\/\//.test(source)) {
    try {
      return await publicPages.readDocument(source);
    } catch {
      // the pin's own page serves instead
    }
  }
  const page = pin.page;
  return postDocument({
    url: page.url,
    platform: "Pinterest",
    title: decodedText(page.title),
    publication: decodedText(page.publishedOn),
    parts: [{ label: "Caption", text: decodedText(page.description) }],
    pictures: [page.image?.url],
  });
}

export async function preparePinterestPin(classification: ClassificationOf<"pinterest-pin">, deps: PinterestDependencies): Promise<PlatformResult> {
  const pin = await deps.pages.readOgTags(classification.normalizedUrl);
  const page = pin.page;
  if (!page.image) return deps.steps.fromPage(plainClassification(classification.normalizedUrl, "url"), page);
  const title = decodedText(page.title) ?? "Pinterest pin";
  const alt = decodedText(page.image.alt) ?? decodedText(page.description) ?? title;
  const result = deps.steps.fromPage(classification, page, { title, content: { kind: "image", src: page.image.url, alt } });
  return deps.steps.withPostRecipe(result, () => readPinSource(pin, deps.publicPages));
}
