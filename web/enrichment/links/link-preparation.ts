// Link preparation: an address (or an address with the HTML the user saved) becomes what kind
// of source it is, the item that source calls for, a preview and how the AI enrichment went.
// It reads the network and the AI provider and writes nothing.
import { normalizedLinkUrl } from "../../library/sources/link-url";
import { recognizeLink } from "../../library/sources/link-recognisers";
import { createLogger, type Logger } from "../../library/logger";
import type { SourceClassification } from "../../library/sources/source-classification";
import { isAiProviderFailure } from "../ai-errors";
import type { ExtractedItemParts } from "../content-extractor";
import type { ExtractionKind } from "../page-evidence";
import { readDocumentFacts, type PageDocument, type PageInfo } from "../page-reader";
import { isOgHost } from "./og-hosts";
import {
  fromPage,
  hostTitle,
  pageFallback,
  pagePostDocument,
  plainClassification,
  plainLink,
  type LinkEnrichment,
  type PreparedLink,
  type PreviewImageFacts,
} from "./prepared-link";

export const INVALID_URL_MESSAGE = "LinkPreparation received an invalid URL.";

export const EXTRACTABLE_KINDS = ["article", "recipe", "product", "book", "event", "quote"] as const;
export const SOCIAL_POST_KINDS = ["x-post", "instagram-post", "linkedin-post", "spotify"] as const;

export interface LinkPageReader {
  readDocument(address: string): Promise<PageDocument>;
  readOgTags(address: string): Promise<PageDocument>;
  readText(address: string): Promise<string>;
}

export interface LinkPageClassifier {
  classify(page: PageInfo): Promise<SourceClassification>;
}

export interface LinkContentExtraction {
  extract(kind: ExtractionKind, document: PageDocument): Promise<ExtractedItemParts>;
  extractPostRecipe(document: PageDocument): Promise<ExtractedItemParts>;
}

// What a platform step gets: the dependencies and the recipe check of posts.
export interface PlatformContext {
  dependencies: LinkPreparationDependencies;
  fromPage: typeof fromPage;
  withPostRecipe(result: PreparedLink, buildDocument: () => PageDocument | Promise<PageDocument>): Promise<PreparedLink>;
}

export type PlatformStep = (classification: SourceClassification, context: PlatformContext) => Promise<PreparedLink>;

// The readers of known platforms, by the link kinds they serve. Each throws on failure.
export interface PlatformSteps {
  // Loads with `github`, then the GitHub result.
  github: PlatformStep;
  // Loads with `youtube`, then the video result and its recipe check.
  youtube: PlatformStep;
  prepareSocialLink: PlatformStep;
  prepareTiktokPost: PlatformStep;
  preparePinterestPin: PlatformStep;
  prepareMapsPlace: PlatformStep;
}

export interface LinkPreparationDependencies {
  pages: LinkPageReader;
  classifier: LinkPageClassifier;
  github: unknown;
  youtube: unknown;
  // Only while a maps-service access token is configured.
  places?: unknown;
  // Only while AI is on.
  contentExtraction?: LinkContentExtraction;
  inspectPreviewImage(address: string): Promise<PreviewImageFacts>;
  platforms: PlatformSteps;
  logger?: Logger;
}

const isExtractable = (kind: string): kind is ExtractionKind => (EXTRACTABLE_KINDS as readonly string[]).includes(kind);

function collapsedTitle(title: string | undefined): string | undefined {
  const text = (title ?? "").replace(/\s+/g, " ").trim();
  return text === "" ? undefined : text;
}

function normalised(address: string): string {
  const url = normalizedLinkUrl(address);
  if (!url) throw new Error(INVALID_URL_MESSAGE);
  return url;
}

export class LinkPreparation {
  private readonly log: Logger;

  constructor(private readonly deps: LinkPreparationDependencies) {
    this.log = deps.logger ?? createLogger("link-preparation");
  }

  async prepare(address: string): Promise<PreparedLink> {
    const url = normalised(address);
    return this.withPreviewImage(await this.prepareUrl(url));
  }

  async prepareDocument(address: string, html: string, title: string): Promise<PreparedLink> {
    const url = normalised(address);
    if (recognizeLink(url) || isOgHost(url)) return this.prepare(url);
    const page = readDocumentFacts(html, url);
    const savedTitle = collapsedTitle(title);
    const withTitle = page.title === undefined && savedTitle !== undefined ? { ...page, title: savedTitle } : page;
    return this.withPreviewImage(await this.prepareCrawledDocument({ html, page: withTitle }));
  }

  private prepareUrl(url: string): Promise<PreparedLink> {
    const known = recognizeLink(url);
    if (known) return this.prepareKnownLink(known);
    if (isOgHost(url)) return this.prepareOgLink(url);
    return this.preparePage(url);
  }

  private context(): PlatformContext {
    return { dependencies: this.deps, fromPage, withPostRecipe: (result, build) => this.withPostRecipe(result, build) };
  }

  private async prepareKnownLink(classification: SourceClassification): Promise<PreparedLink> {
    const platforms = this.deps.platforms;
    const step: PlatformStep | undefined = (() => {
      switch (classification.linkKind) {
        case "github":
          return platforms.github;
        case "youtube-video":
          return platforms.youtube;
        case "x-post":
        case "instagram-post":
        case "linkedin-post":
        case "spotify":
          return platforms.prepareSocialLink;
        case "tiktok-post":
          return platforms.prepareTiktokPost;
        case "pinterest-pin":
          return platforms.preparePinterestPin;
        case "maps-place":
          return platforms.prepareMapsPlace;
        default:
          return undefined;
      }
    })();
    try {
      if (!step) throw new Error(`No reader for ${classification.linkKind} links.`);
      return await step(classification, this.context());
    } catch (error) {
      this.log.warn(`⚠️ ${classification.linkKind} link could not be loaded; saving a plain link.`, { error });
      return plainLink(classification.normalizedUrl, "url");
    }
  }

  private async prepareOgLink(url: string): Promise<PreparedLink> {
    let document: PageDocument;
    try {
      document = await this.deps.pages.readOgTags(url);
    } catch {
      return plainLink(url, "url");
    }
    const page = document.page;
    const result = fromPage(plainClassification(url, "url"), page);
    return this.withPostRecipe(result, () => pagePostDocument(page, page.siteName ?? hostTitle(url)));
  }

  private async preparePage(url: string): Promise<PreparedLink> {
    let document: PageDocument;
    try {
      document = await this.deps.pages.readDocument(url);
    } catch (error) {
      this.log.warn("⚠️ Link page could not be read; saving a plain link.", { error });
      return { ...plainLink(url), enrichment: "generic-fallback" };
    }
    return this.prepareCrawledDocument(document);
  }

  private async prepareCrawledDocument(document: PageDocument): Promise<PreparedLink> {
    const page = document.page;
    const known = recognizeLink(page.url);
    if (known) return this.prepareKnownLink(known);
    let classification: SourceClassification;
    try {
      classification = await this.deps.classifier.classify(page);
    } catch (error) {
      // A busy provider (429, 5xx, no connection) fails the same way: the link waits for a later improvement.
      if (isAiProviderFailure(error)) {
        this.log.warn("⚠️ The AI provider failed; saving a plain link.", { error });
        return pageFallback(page, "provider-failure");
      }
      this.log.warn("⚠️ Link classification failed; saving a plain link.", { error });
      return pageFallback(page, "generic-fallback");
    }
    if (isExtractable(classification.linkKind)) return this.extractLink(classification, document);
    const enrichment: LinkEnrichment = classification.decidedBy === "model" ? "enriched" : "generic-fallback";
    return { ...fromPage(classification, page), enrichment };
  }

  private async extractLink(classification: SourceClassification, document: PageDocument): Promise<PreparedLink> {
    const extraction = this.deps.contentExtraction;
    if (!extraction) return pageFallback(document.page, "generic-fallback");
    try {
      const item = await extraction.extract(classification.linkKind as ExtractionKind, document);
      return { ...fromPage(classification, document.page, item), enrichment: "enriched" };
    } catch (error) {
      this.log.warn(`⚠️ The ${classification.linkKind} could not be extracted; saving a plain link.`, { error });
      return pageFallback(document.page, isAiProviderFailure(error) ? "provider-failure" : "generic-fallback");
    }
  }

  // The recipe check of posts and videos: a post the model reads as a recipe carries the
  // completed recipe; the classification stays the post's.
  async withPostRecipe(result: PreparedLink, buildDocument: () => PageDocument | Promise<PageDocument>): Promise<PreparedLink> {
    const extraction = this.deps.contentExtraction;
    if (!extraction) return result;
    try {
      const document = await buildDocument();
      const answer = await this.deps.classifier.classify(document.page);
      const checked: PreparedLink =
        answer.decidedBy === "model"
          ? { ...result, classification: { ...result.classification, decidedBy: "model" }, enrichment: "enriched" }
          : result;
      if (answer.linkKind !== "recipe") return checked;
      const recipe = await extraction.extractPostRecipe(document);
      const image = recipe.content.kind === "recipe" ? recipe.content.recipe.image?.src : undefined;
      return {
        ...checked,
        item: recipe,
        preview: { ...checked.preview, title: recipe.title, ...(image && { image }) },
        enrichment: "enriched",
      };
    } catch (error) {
      if (isAiProviderFailure(error)) return { ...result, enrichment: "provider-failure" };
      this.log.warn("⚠️ The post's recipe couldn't be read; saving the post.", { error });
      return result;
    }
  }

  private async withPreviewImage(result: PreparedLink): Promise<PreparedLink> {
    const image = result.preview.image;
    if (!image) return result;
    let facts: PreviewImageFacts;
    try {
      facts = await this.deps.inspectPreviewImage(image);
    } catch {
      facts = {};
    }
    const preview = {
      ...result.preview,
      ...(facts.dominantColor && { dominantColor: facts.dominantColor }),
      ...(facts.palette && { palette: facts.palette }),
    };
    return { ...result, preview, item: withPostPictureSize(result.item, image, facts) };
  }
}

// A post whose own picture is the preview picture gets its pixel size.
function withPostPictureSize(item: PreparedLink["item"], address: string, facts: PreviewImageFacts): PreparedLink["item"] {
  const content = item?.content as { kind?: string; platform?: string; post?: Record<string, unknown> } | undefined;
  if (!item || content?.kind !== "post" || !content.post || facts.width === undefined || facts.height === undefined) return item;
  const key = content.platform === "x" ? "ogImage" : content.platform === "instagram" || content.platform === "linkedin" ? "image" : undefined;
  const picture = key ? (content.post[key] as { src?: string } | undefined) : undefined;
  if (!key || picture?.src !== address) return item;
  const post = { ...content.post, [key]: { ...picture, width: facts.width, height: facts.height } };
  return { ...item, content: { ...content, post } as typeof item.content };
}
