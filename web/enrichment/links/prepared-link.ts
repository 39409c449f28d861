// The link preparation result and its builders: a plain link, a result made from a read page,
// the page fallback, the item's main picture, and the synthetic page that describes a post.
import type { PreparedLinkResult, LinkEnrichment } from "../../capture/link-capture-pipeline";
import type { ItemContent } from "../../library/record/item-content";
import type { ItemRecord } from "../../library/record/item-record";
import type { SourceClassification } from "../../library/sources/source-classification";
import type { PageDocument, PageInfo } from "../page-reader";

export type PreparedLink = PreparedLinkResult;
export type { LinkEnrichment };

export type Decider = SourceClassification["decidedBy"];

export interface PreviewImageFacts {
  dominantColor?: string;
  palette?: string[];
  width?: number;
  height?: number;
}

// The proposed item fields of a result.
export type ProposedItem = Pick<Partial<ItemRecord>, "title" | "content" | "summary">;

export const INVALID_HOST_TITLE = "invalid-host";

// The host without a leading "www.", or "invalid-host".
export function hostTitle(address: string): string {
  try {
    const host = new URL(address).hostname;
    return host.startsWith("www.") ? host.slice(4) : host;
  } catch {
    return INVALID_HOST_TITLE;
  }
}

export function plainClassification(address: string, decider: Decider = "fallback"): SourceClassification {
  return { linkKind: "link", itemKind: "link", normalizedUrl: address, confidence: 0, decidedBy: decider };
}

export function plainLink(address: string, decider: Decider = "fallback"): PreparedLink {
  return { classification: plainClassification(address, decider), preview: { url: address, title: hostTitle(address) } };
}

// An item's main picture: the image of articles, recipes and events, the product image, the
// book cover and the light map of a place.
export function itemPicture(item: ProposedItem | undefined): { src: string; alt?: string } | undefined {
  const content = item?.content as ItemContent | undefined;
  if (!content) return undefined;
  switch (content.kind) {
    case "article":
      return content.article.image;
    case "recipe":
      return content.recipe.image;
    case "event":
      return content.event.image;
    case "product":
      return content.product.image ? { src: content.product.image, alt: content.product.name } : undefined;
    case "book":
      return content.book.cover ? { src: content.book.cover, alt: content.book.title } : undefined;
    case "place": {
      const light = (content as { place?: { map?: { light?: string } } }).place?.map?.light;
      return light ? { src: light, alt: item?.title } : undefined;
    }
    default:
      return undefined;
  }
}

function withoutAbsent<T extends object>(value: T): T {
  const kept: Record<string, unknown> = {};
  for (const [key, field] of Object.entries(value)) if (field !== undefined) kept[key] = field;
  return kept as T;
}

export function fromPage(classification: SourceClassification, page: PageInfo, item?: ProposedItem): PreparedLink {
  const picture = itemPicture(item);
  return withoutAbsent({
    classification,
    item,
    preview: withoutAbsent({
      url: page.url,
      title: item?.title || page.title || hostTitle(page.url),
      description: page.description,
      image: picture?.src ?? page.image?.url,
      siteName: page.siteName,
    }),
  });
}

export function pageFallback(page: PageInfo, outcome: LinkEnrichment): PreparedLink {
  return { ...fromPage(plainClassification(page.url, "fallback"), page), enrichment: outcome };
}

export interface PostDocumentInput {
  url: string;
  platform: string;
  title?: string;
  author?: string;
  publication?: string;
  parts: { label: string; text?: string | null }[];
  pictures: (string | undefined | null)[];
}

export const POST_DESCRIPTION_LIMIT = 2_000;

export function escapeHtmlText(text: string): string {
  return text.replaceAll("&", "&amp;").replaceAll("<", "&lt;").replaceAll(">", "&gt;").replaceAll('"', "&quot;");
}

// The synthetic page handed to the classifier and the recipe reader for a post.
export function postDocument(input: PostDocumentInput): PageDocument {
  const parts = input.parts.flatMap((part) => {
    const text = part.text?.trim();
    return text ? [{ label: part.label, text }] : [];
  });
  const pictures = input.pictures.filter((picture): picture is string => typeof picture === "string" && picture !== "");
  let byline = input.author ? `${input.platform} post by ${input.author}` : `${input.platform} post`;
  if (input.publication) byline += `, ${input.publication}`;
  const html = [
    "<article>",
    input.title ? `<h1>${escapeHtmlText(input.title)}</h1>` : "",
    `<p>${escapeHtmlText(byline)}</p>`,
    ...parts.map(
      (part) => `<section><h2>${escapeHtmlText(part.label)}</h2><p>${escapeHtmlText(part.text).replaceAll("\n", "<br>")}</p></section>`,
    ),
    ...pictures.map((src, index) => `<img src="${escapeHtmlText(src)}" alt="Picture ${index + 1} of the post">`),
    "</article>",
  ].join("");
  const description = parts.map((part) => `${part.label}: ${part.text}`).join("\n\n").slice(0, POST_DESCRIPTION_LIMIT);
  const page: PageInfo = withoutAbsent({
    url: input.url,
    title: input.title,
    description: description === "" ? undefined : description,
    siteName: input.platform,
    publishedOn: input.publication,
    image: pictures[0] ? { url: pictures[0] } : undefined,
    structuredTypes: [],
  });
  return { html, page };
}

// The page post document of a social host's page (and of a pin without a source page).
export function pagePostDocument(page: PageInfo, platform: string): PageDocument {
  return postDocument({
    url: page.url,
    platform,
    title: page.title,
    publication: page.publishedOn,
    parts: [{ label: "Caption", text: page.description }],
    pictures: [page.image?.url],
  });
}
