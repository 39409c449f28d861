// X posts, Instagram posts and reels, LinkedIn posts and Spotify pages read from their public
// pages.
import type { ItemContentOf } from "../../library/record/item-content";
import { recognizeLink } from "../../library/sources/link-recognisers";
import type { SourceClassification } from "../../library/sources/source-classification";
import type { PageDocument, PageInfo } from "../page-reader";
import { linkedinPost } from "./linkedin-post";
import { postDocument } from "../links/prepared-link";
import { decodedText, titleFromText } from "./post-text";
import type { SocialPageReader } from "./social-pages";
import { defined, type ClassificationOf, type LinkPreparationSteps, type PlatformResult } from "./platform-steps";

export const SOCIAL_KINDS = ["x-post", "instagram-post", "linkedin-post", "spotify"] as const;
export type SocialClassification = ClassificationOf<(typeof SOCIAL_KINDS)[number]>;

export interface SocialLinkDependencies {
  pages: SocialPageReader;
  steps: LinkPreparationSteps;
}

type XPost = ItemContentOf<"post"> & { platform?: "x" };
type Picture = { src: string; alt: string };

function isSocial(classification: SourceClassification | undefined): classification is SocialClassification {
  return classification !== undefined && (SOCIAL_KINDS as readonly string[]).includes(classification.linkKind);
}

// The last quoted text (straight or curly quotes) that ends a title.
function closingQuote(title: string | undefined): string | undefined {
  const match = title ? /["“]([^"“”]*)["”]$/.exec(title) : null;
  return match ? decodedText(match[1]) : undefined;
}

function pagePicture(page: PageInfo, author: string): Picture | undefined {
  return page.image ? { src: page.image.url, alt: decodedText(page.image.alt) ?? `Post by ${author}` } : undefined;
}

export function xPostFields(page: PageInfo, username: string) {
  const title = decodedText(page.title);
  const author =
    (title ?? "")
      .replace(/\s+on (?:X|Twitter)(?::.*)?$/is, "")
      .replace(/^\(\d+\)\s*/, "")
      .trim() || username;
  const text = decodedText(page.description) ?? closingQuote(title) ?? `Post by ${author}`;
  return defined({
    author,
    handle: `@${username}`,
    text,
    date: decodedText(page.publishedOn),
    ogImage: pagePicture(page, author),
  });
}

const INSTAGRAM_NAME_AND_HANDLE = /^(.+?)\s*\(@([A-Za-z0-9._]+)\)/;
const INSTAGRAM_DESCRIPTION = /- ([A-Za-z0-9._]+) on ([A-Z][a-z]+ \d{1,2}, \d{4}): ["“](.*)["”]\.?$/s;
const INSTAGRAM_ON = /(?:^|\|)\s*([^|]+?) on Instagram/;
const INSTAGRAM_TITLE_CAPTION = /:\s*["“](.*)["”]$/s;
const INSTAGRAM_POST_PATH = /^\/([^/]+)\/(?:p|reel|tv)\/[^/]+/;

function handleFromPath(address: string | undefined): string | undefined {
  if (!address) return undefined;
  try {
    return INSTAGRAM_POST_PATH.exec(new URL(address).pathname)?.[1];
  } catch {
    return undefined;
  }
}

export function instagramPostFields(page: PageInfo, normalizedUrl: string) {
  const title = decodedText(page.title);
  const description = decodedText(page.description);
  const named = title ? INSTAGRAM_NAME_AND_HANDLE.exec(title) : null;
  const described = description ? INSTAGRAM_DESCRIPTION.exec(description) : null;
  const onInstagram = title ? INSTAGRAM_ON.exec(title) : null;
  const titleCaption = title ? INSTAGRAM_TITLE_CAPTION.exec(title) : null;
  const handle = named?.[2] ?? described?.[1] ?? handleFromPath(page.url) ?? handleFromPath(normalizedUrl);
  const author = decodedText(named?.[1]) ?? decodedText(onInstagram?.[1]) ?? handle ?? "Instagram";
  const text =
    decodedText(described?.[3]) ?? decodedText(titleCaption?.[1]) ?? description ?? closingQuote(title) ?? `Post by ${author}`;
  return defined({
    author,
    handle: handle ? `@${handle}` : "Instagram",
    text,
    date: described?.[2] ?? decodedText(page.publishedOn),
    image: pagePicture(page, author),
  });
}

function preview(page: PageInfo, normalizedUrl: string, itemTitle: string): PlatformResult["preview"] {
  return defined({
    url: page.url || normalizedUrl,
    title: decodedText(page.title) ?? itemTitle,
    description: decodedText(page.description),
    image: page.image?.url,
    siteName: decodedText(page.siteName),
  });
}

export async function prepareSocialLink(given: SocialClassification, deps: SocialLinkDependencies): Promise<PlatformResult> {
  const document = await deps.pages.readOgTags(given.normalizedUrl);
  let page = document.page;
  if (given.linkKind === "instagram-post" && deps.pages.readInstagramImage) {
    const full = await deps.pages.readInstagramImage(document, given.normalizedUrl);
    if (full) page = { ...page, image: defined({ url: full, alt: page.image?.alt }) };
  }
  const own = recognizeLink(page.url);
  const classification = isSocial(own) ? own : given;
  switch (classification.linkKind) {
    case "linkedin-post":
      return linkedinResult(classification, document);
    case "spotify": {
      const title = decodedText(page.title) ?? "Spotify";
      const spotify = defined({ subtype: classification.spotify.subtype, title, description: decodedText(page.description), artwork: page.image?.url });
      return { classification, item: { title, content: { kind: "spotify", spotify } }, preview: preview(page, classification.normalizedUrl, title) };
    }
    case "x-post":
    case "instagram-post": {
      const isX = classification.linkKind === "x-post";
      const post = isX ? xPostFields(page, classification.post.username) : instagramPostFields(page, classification.normalizedUrl);
      const title = titleFromText(post.text, post.author);
      const content = (isX ? { kind: "post", platform: "x", post } : { kind: "post", platform: "instagram", post }) as XPost;
      const result: PlatformResult = { classification, item: { title, content }, preview: preview(page, classification.normalizedUrl, title) };
      return deps.steps.withPostRecipe(result, async () =>
        postDocument({
          url: result.preview.url,
          platform: isX ? "X" : "Instagram",
          title: result.preview.title,
          author: `${post.author} (${post.handle})`,
          publication: post.date,
          parts: [{ label: "Caption", text: post.text }],
          pictures: [result.preview.image],
        }),
      );
    }
  }
}

function linkedinResult(classification: ClassificationOf<"linkedin-post">, document: PageDocument): PlatformResult {
  const post = linkedinPost(document.html);
  if (!post) throw new Error("The LinkedIn page has no post.");
  const title = titleFromText(post.text, post.author);
  return {
    classification,
    item: { title, content: { kind: "post", platform: "linkedin", post } },
    preview: defined({
      url: classification.normalizedUrl,
      title,
      description: post.text === "" ? undefined : post.text,
      image: post.image?.src,
      siteName: "LinkedIn",
    }),
  };
}
