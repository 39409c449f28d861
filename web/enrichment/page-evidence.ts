// A page boiled down for an extraction prompt: its metadata, the structured data of the wanted
// kind, the cleaned HTML of its main content, and the candidate pictures the model may choose.
import type { PreparedPicture } from "../documents/image-processing";
import type { FetchFunction } from "./ai-fetch";
import { collapsedText, entryTypes, parseHtmlDocument, structuredDataEntries } from "./html-document";
import type { PageDocument } from "./page-reader";
import { fetchWebPicture, isWebImageFetchError, type WebPicture } from "./web-picture-fetch";

export type ExtractionKind = "article" | "recipe" | "product" | "book" | "event" | "quote";

export const structuredTypesByKind: Record<ExtractionKind, readonly string[]> = {
  article: ["article", "blogposting", "newsarticle"],
  recipe: ["recipe"],
  product: ["product"],
  book: ["book"],
  event: ["event", "musicevent", "theaterevent", "sportsevent", "comedyevent", "festival"],
  quote: ["quotation"],
};

export const EvidenceLimits = {
  imageCandidatesToTry: 12,
  maximumImageCandidates: 5,
  maximumHtmlCharacters: 60_000,
  maximumStructuredDataCharacters: 15_000,
  smallPictureEdge: 128,
  minimumImageEdge: 200,
  imageRequestTimeoutMs: 3_000,
} as const;

export type CandidateSource = "open-graph" | "structured-data" | "content";

export interface ImageCandidate {
  url: string;
  alt?: string;
  source: CandidateSource;
}

export interface ExtractionEvidence {
  url: string;
  title?: string;
  description?: string;
  siteName?: string;
  publishedOn?: string;
  html: string;
  structuredData?: string;
  imageCandidates: ImageCandidate[];
}

export interface KeptCandidate extends ImageCandidate {
  // None when the site challenged the download.
  picture?: PreparedPicture;
}

const BANNED_WORDS = ["avatar", "badge", "emoji", "favicon", "icon", "logo", "pixel", "share", "social", "sprite", "tracking"];
const BANNED = new RegExp(`(?:^|[\\s/_-])(?:${BANNED_WORDS.join("|")})(?=$|[\\s/_.-])`);
const REMOVED_ELEMENTS = "script, style, iframe, form, noscript, template";
const KEPT_ATTRIBUTES = new Set(["alt", "datetime", "href", "src", "title"]);

function candidateUrl(value: string, base: string): string | undefined {
  try {
    const url = new URL(value, base);
    if (url.protocol !== "http:" && url.protocol !== "https:") return undefined;
    url.hash = "";
    return url.href;
  } catch {
    return undefined;
  }
}

function structuredImages(entry: Record<string, unknown>): string[] {
  const image = entry.image;
  const one = (value: unknown): string[] => {
    if (typeof value === "string") return [value];
    if (value !== null && typeof value === "object" && !Array.isArray(value)) {
      const object = value as Record<string, unknown>;
      const address = typeof object.url === "string" ? object.url : typeof object.contentUrl === "string" ? object.contentUrl : undefined;
      return address ? [address] : [];
    }
    return [];
  };
  return Array.isArray(image) ? image.flatMap(one) : one(image);
}

function smallSide(value: string | null): number | undefined {
  if (value === null || !/^\d+$/.test(value.trim())) return undefined;
  const number = Number(value.trim());
  return number > 0 ? number : undefined;
}

// Whether a content img may be a candidate: outside navigation, not a small fixed-size
// picture, and no banned word in its names or those of its nearest named element.
export function isContentPicture(img: Element): boolean {
  if (img.closest("nav, header, footer, button")) return false;
  const width = smallSide(img.getAttribute("width"));
  const height = smallSide(img.getAttribute("height"));
  if (width !== undefined && height !== undefined && width <= EvidenceLimits.smallPictureEdge && height <= EvidenceLimits.smallPictureEdge) return false;
  const named = img.closest("[class], [id]");
  const words = [
    img.getAttribute("src"),
    img.getAttribute("data-src"),
    img.getAttribute("alt"),
    img.getAttribute("class"),
    img.getAttribute("id"),
    named?.getAttribute("class"),
    named?.getAttribute("id"),
  ]
    .filter((value): value is string => value !== null && value !== undefined)
    .join(" ")
    .toLowerCase();
  return !BANNED.test(words);
}

// The srcset entry with the largest width or density descriptor (none counts as 1).
function largestOfSrcset(srcset: string): string | undefined {
  let best: string | undefined;
  let bestSize = -Infinity;
  for (const part of srcset.split(",")) {
    const [address, descriptor] = part.trim().split(/\s+/);
    if (!address) continue;
    const size = descriptor ? Number.parseFloat(descriptor) : 1;
    const value = Number.isFinite(size) ? size : 1;
    if (value > bestSize) {
      best = address;
      bestSize = value;
    }
  }
  return best;
}

export function contentPictureAddress(img: Element): string | undefined {
  const srcset = img.getAttribute("srcset") ?? img.closest("picture")?.querySelector("source[srcset]")?.getAttribute("srcset");
  const values = [srcset ? largestOfSrcset(srcset) : undefined, img.getAttribute("data-src"), img.getAttribute("data-lazy-src"), img.getAttribute("src")];
  for (const value of values) {
    const text = collapsedText(value);
    if (text) return text;
  }
  return undefined;
}

function withoutComments(html: string): string {
  return html.replace(/<!--[\s\S]*?(?:-->|$)/g, "");
}

export function buildEvidence(document: PageDocument, kind: ExtractionKind): ExtractionEvidence {
  const { page } = document;
  const parsed = parseHtmlDocument(withoutComments(document.html));
  const wanted = structuredTypesByKind[kind];
  const matching = structuredDataEntries(parsed).filter((entry) => entryTypes(entry).some((type) => wanted.includes(type.toLowerCase())));

  const candidates: ImageCandidate[] = [];
  const taken = new Set<string>();
  const add = (value: string | undefined, source: CandidateSource, alt?: string) => {
    if (!value || candidates.length >= EvidenceLimits.imageCandidatesToTry) return;
    const url = candidateUrl(value, page.url);
    if (!url || taken.has(url)) return;
    taken.add(url);
    candidates.push(alt ? { url, alt, source } : { url, source });
  };
  if (kind !== "quote") {
    add(page.image?.url, "open-graph", page.image?.alt);
    for (const entry of matching) for (const address of structuredImages(entry)) add(address, "structured-data");
    const fromContent = (selector: string) => {
      for (const img of parsed.querySelectorAll(selector)) {
        if (isContentPicture(img)) add(contentPictureAddress(img), "content", collapsedText(img.getAttribute("alt")));
      }
    };
    fromContent("main img, article img");
    if (candidates.length < EvidenceLimits.imageCandidatesToTry) fromContent("body img");
  }

  for (const element of parsed.querySelectorAll(`${REMOVED_ELEMENTS}, [hidden], [aria-hidden="true"]`)) element.remove();
  let main: Element | undefined;
  let longest = -1;
  for (const element of parsed.querySelectorAll("article, main, [role='main']")) {
    const length = (element.textContent ?? "").trim().length;
    if (length > longest) {
      main = element;
      longest = length;
    }
  }
  for (const element of parsed.querySelectorAll("*")) {
    for (const name of element.getAttributeNames()) if (!KEPT_ATTRIBUTES.has(name.toLowerCase())) element.removeAttribute(name);
  }
  const source = main?.outerHTML ?? parsed.body?.outerHTML ?? parsed.documentElement.outerHTML;
  const html = source.replace(/\s+/g, " ").trim().slice(0, EvidenceLimits.maximumHtmlCharacters);
  const structuredData =
    matching.length > 0 ? JSON.stringify(matching).replace(/\s+/g, " ").trim().slice(0, EvidenceLimits.maximumStructuredDataCharacters) : undefined;

  return {
    url: page.url,
    ...(page.title !== undefined && { title: page.title }),
    ...(page.description !== undefined && { description: page.description }),
    ...(page.siteName !== undefined && { siteName: page.siteName }),
    ...(page.publishedOn !== undefined && { publishedOn: page.publishedOn }),
    html,
    ...(structuredData !== undefined && { structuredData }),
    imageCandidates: candidates,
  };
}

export function evidenceText(evidence: ExtractionEvidence): string {
  const metadata = {
    url: evidence.url,
    title: evidence.title ?? null,
    description: evidence.description ?? null,
    siteName: evidence.siteName ?? null,
    publishedOn: evidence.publishedOn ?? null,
  };
  return [
    "Metadata:",
    JSON.stringify(metadata),
    "",
    "Relevant structured data:",
    evidence.structuredData ?? "None",
    "",
    "Cleaned page HTML:",
    evidence.html,
  ].join("\n");
}

export interface CandidatePictureServices {
  fetch: FetchFunction;
  prepareForModel(bytes: Uint8Array, mediaType?: string): Promise<PreparedPicture>;
  // The web picture download; the shell's, with the fetch above, unless a test gives another.
  download?: (fetch: FetchFunction, address: string, timeoutMs: number, publicOnly: boolean) => Promise<WebPicture>;
}

// Every candidate downloaded at once; small pictures and failed downloads are dropped, a
// challenged one is kept without its picture; the first five remain.
export async function candidatePictures(candidates: readonly ImageCandidate[], services: CandidatePictureServices): Promise<KeptCandidate[]> {
  const download = services.download ?? fetchWebPicture;
  const results = await Promise.all(
    candidates.map(async (candidate): Promise<KeptCandidate | undefined> => {
      try {
        // Candidate addresses come from the page: only public hosts are reached.
        const fetched = await download(services.fetch, candidate.url, EvidenceLimits.imageRequestTimeoutMs, true);
        const picture = await services.prepareForModel(fetched.bytes, fetched.mediaType);
        if (Math.max(picture.width, picture.height) < EvidenceLimits.minimumImageEdge) return undefined;
        return { ...candidate, picture };
      } catch (error) {
        return isWebImageFetchError(error) && error.challenged ? { ...candidate } : undefined;
      }
    }),
  );
  return results.filter((kept): kept is KeptCandidate => kept !== undefined).slice(0, EvidenceLimits.maximumImageCandidates);
}
