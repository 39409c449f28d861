// Link classification: the model decides from the page evidence what kind of content a saved
// page is; a weak or generic answer keeps the link plain.
import { z } from "zod";
import type { SourceClassification } from "../library/sources/source-classification";
import { normalizedLinkUrl } from "../library/sources/link-url";
import { createLogger, type Logger } from "../library/logger";
import { isAiProviderFailure } from "./ai-errors";
import type { AiModels } from "./ai-models";
import type { PageInfo } from "./page-reader";
import { fillTemplate, mostFrequentError } from "./prompt-template";
import { askForObject } from "./structured-answer";

export const CLASSIFIED_KINDS = ["article", "product", "recipe", "book", "event", "quote", "website"] as const;
export const MINIMUM_CONFIDENCE = 0.65;
export const CLASSIFY_ATTEMPT_MS = 8_000;
export const CLASSIFY_RETRIES = 2;

export const classificationSchema = z.object({
  kind: z.enum(CLASSIFIED_KINDS),
  confidence: z.number().min(0).max(1),
});

export const CLASSIFY_PROMPT = [
  "Someone saved a link. Decide which single kind of content the page is, from the page evidence below.",
  "",
  "## Page evidence",
  "{{pageEvidence}}",
  "",
  "## Kinds",
  "- article: an editorial, news, blog, documentation, essay, or other primarily written article.",
  "- product: a page for one specific purchasable item with a concrete price. A company homepage, software landing page, service, pricing-plan page, or product marketing website is not a product.",
  "- recipe: a cooking recipe with ingredients and preparation instructions, or a social post (a reel, a TikTok, a pin, a cooking video) that shows how to make one dish, even when it leaves the full recipe out. A post about eating out or a food review is not a recipe.",
  "- book: a page primarily describing one book or publication.",
  "- event: a page for one show, match, talk or other event on a set date at a set place. A page listing many events is website.",
  "- quote: a page that is one quotation with who said it, like a Goodreads or Wikiquote quote page. An article that quotes people is article.",
  "- website: a company homepage, software or service landing page, portfolio, directory, general information page, or any webpage that does not clearly match the other kinds.",
  "",
  "## How to answer",
  "- Choose the kind the evidence supports best. When it fits none of the others clearly, choose website.",
  "- Give your confidence in that choice from 0 to 1: near 1 only when the evidence leaves no real doubt, and lower when you are inferring from a title or address alone.",
].join("\n");

export function classificationEvidence(page: PageInfo): string {
  return JSON.stringify(
    {
      url: page.url,
      title: page.title ?? null,
      description: page.description ?? null,
      siteName: page.siteName ?? null,
      openGraphType: page.openGraphType ?? null,
      imageAlt: page.image?.alt ?? null,
      structuredTypes: page.structuredTypes ?? null,
    },
    null,
    2,
  );
}

export interface LinkClassifierOptions {
  sleep?: (ms: number) => Promise<void>;
  random?: () => number;
  logger?: Logger;
}

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export class LinkClassifier {
  private readonly sleep: (ms: number) => Promise<void>;
  private readonly random: () => number;
  private readonly log: Logger;

  constructor(
    private readonly models: AiModels | undefined,
    options: LinkClassifierOptions = {},
  ) {
    this.sleep = options.sleep ?? wait;
    this.random = options.random ?? Math.random;
    this.log = options.logger ?? createLogger("link-classifier");
  }

  async classify(page: PageInfo): Promise<SourceClassification> {
    const normalizedUrl = normalizedLinkUrl(page.url) ?? page.url;
    const plain = (confidence: number, decidedBy: "model" | "fallback"): SourceClassification => ({
      linkKind: "link",
      itemKind: "link",
      normalizedUrl,
      confidence,
      decidedBy,
    });
    if (!this.models) return plain(0, "fallback");
    const prompt = fillTemplate(CLASSIFY_PROMPT, { pageEvidence: classificationEvidence(page) });
    const errors: unknown[] = [];
    for (let attempt = 0; attempt <= CLASSIFY_RETRIES; attempt++) {
      if (attempt > 0) await this.sleep(250 * 2 ** (attempt - 1) * (1 + this.random()));
      let answer: z.infer<typeof classificationSchema>;
      try {
        answer = await askForObject(this.models.model("link.classify"), {
          schema: classificationSchema,
          prompt,
          abortSignal: AbortSignal.timeout(CLASSIFY_ATTEMPT_MS),
          maxRetries: 0,
        });
      } catch (error) {
        // Any provider error (a refusal, 429, 5xx, no connection) ends the retries.
        if (isAiProviderFailure(error)) throw error;
        errors.push(error);
        continue;
      }
      if (answer.kind === "website" || answer.confidence < MINIMUM_CONFIDENCE) return plain(answer.confidence, "model");
      return {
        linkKind: answer.kind,
        itemKind: answer.kind,
        normalizedUrl,
        confidence: answer.confidence,
        decidedBy: "model",
      } as SourceClassification;
    }
    this.log.warn("⚠️ Link classification failed; saving a plain link.", { error: mostFrequentError(errors) });
    return plain(0, "fallback");
  }
}
