// Content extraction: the model pulls a classified page's fields out of its evidence, and the
// answer becomes the item's title, summary and content.
import type { PreparedPicture } from "../documents/image-processing";
import type { ItemContent } from "../library/record/item-content";
import type { AiModels } from "./ai-models";
import type { AiTaskId } from "./ai-tasks";
import type { FetchFunction } from "./ai-fetch";
import { extractionPrompts } from "./extraction-prompts";
import { cutText, readingMinutes, requestExtraction, type ExtractionTiming } from "./extraction-request";
import {
  articleSchema,
  bookSchema,
  eventSchema,
  ExtractionSettings,
  productSchema,
  quoteSchema,
  type ArticleAnswer,
  type BookAnswer,
  type EventAnswer,
  type ProductAnswer,
  type QuoteAnswer,
} from "./extraction-schemas";
import { buildEvidence, candidatePictures, evidenceText, type CandidatePictureServices, type ExtractionKind, type KeptCandidate } from "./page-evidence";
import type { PageDocument } from "./page-reader";
import { fillTemplate } from "./prompt-template";
import { postRecipeSchema, RECIPE_PROMPT, recipePromptValues, recipeSchema, type RecipeAnswer } from "./recipe-extraction";

export const MISSING_COVER_MESSAGE = "Book extraction requires a matching cover image.";

export interface ExtractedItemParts {
  title: string;
  summary?: string;
  content: ItemContent;
}

export interface ContentExtractorOptions extends ExtractionTiming {
  models: AiModels;
  fetch: FetchFunction;
  prepareForModel(bytes: Uint8Array, mediaType?: string): Promise<PreparedPicture>;
  download?: CandidatePictureServices["download"];
}

// Null answers become absent fields.
function present<T extends Record<string, unknown>>(value: T): { [K in keyof T]: Exclude<T[K], null> } {
  const kept: Record<string, unknown> = {};
  for (const [key, field] of Object.entries(value)) if (field !== null && field !== undefined) kept[key] = field;
  return kept as { [K in keyof T]: Exclude<T[K], null> };
}

function summaryOf(answer: { summary: string | null }): { summary?: string } {
  return answer.summary === null ? {} : { summary: cutText(answer.summary, ExtractionSettings.summaryMaxCharacters) };
}

function chosen(candidates: readonly KeptCandidate[], index: number | null): KeptCandidate | undefined {
  return index === null ? undefined : candidates[index];
}

const pictureOf = (candidate: KeptCandidate, fallbackAlt: string) => ({ src: candidate.url, alt: candidate.alt ?? fallbackAlt });

export class ContentExtractor {
  constructor(private readonly options: ContentExtractorOptions) {}

  private async request<T>(kind: ExtractionKind, document: PageDocument, prompt: (evidence: string) => string, schema: import("zod").ZodType<T>, task: AiTaskId) {
    const evidence = buildEvidence(document, kind);
    const candidates = await candidatePictures(evidence.imageCandidates, this.options);
    const answer = await requestExtraction({
      models: this.options.models,
      task,
      prompt: prompt(evidenceText(evidence)),
      candidates,
      schema,
      sleep: this.options.sleep,
      random: this.options.random,
    });
    return { answer, candidates };
  }

  async extract(kind: ExtractionKind, document: PageDocument): Promise<ExtractedItemParts> {
    if (kind === "recipe") return this.extractRecipe(document, false);
    const prompt = (evidence: string) => fillTemplate(extractionPrompts[kind], { pageEvidence: evidence });
    const page = document.page;
    if (kind === "article") {
      const { answer, candidates } = await this.request<ArticleAnswer>(kind, document, prompt, articleSchema, "content.extract");
      const image = chosen(candidates, answer.selectedImageIndex);
      return {
        title: answer.title,
        ...summaryOf(answer),
        content: {
          kind: "article",
          article: present({
            title: answer.title,
            publication: answer.publication ?? page.siteName ?? null,
            author: answer.author,
            publishedOn: answer.publishedOn ?? page.publishedOn ?? null,
            readingMinutes: readingMinutes(answer.markdown),
            markdown: answer.markdown,
            sourceUrl: page.url,
            image: image ? pictureOf(image, answer.title) : null,
          }),
        },
      };
    }
    if (kind === "product") {
      const { answer, candidates } = await this.request<ProductAnswer>(kind, document, prompt, productSchema, "content.extract");
      const image = chosen(candidates, answer.selectedImageIndex);
      return {
        title: answer.name,
        ...summaryOf(answer),
        content: {
          kind: "product",
          product: present({
            name: answer.name,
            price: answer.price,
            brand: answer.brand,
            availability: answer.availability,
            variant: answer.variant,
            image: image?.url ?? null,
          }),
        },
      };
    }
    if (kind === "book") {
      const { answer, candidates } = await this.request<BookAnswer>(kind, document, prompt, bookSchema, "content.extract");
      const cover = chosen(candidates, answer.selectedImageIndex);
      if (!cover) throw new Error(MISSING_COVER_MESSAGE);
      return {
        title: answer.title,
        ...summaryOf(answer),
        content: { kind: "book", book: present({ title: answer.title, author: answer.author, year: answer.year, pages: answer.pages, cover: cover.url }) },
      };
    }
    if (kind === "event") {
      const { answer, candidates } = await this.request<EventAnswer>(kind, document, prompt, eventSchema, "content.extract");
      const image = chosen(candidates, answer.selectedImageIndex);
      return {
        title: answer.subtitle ? `${answer.name} · ${answer.subtitle}` : answer.name,
        ...summaryOf(answer),
        content: {
          kind: "event",
          event: present({
            name: answer.name,
            subtitle: answer.subtitle,
            startsAt: answer.startsAt,
            endsAt: answer.endsAt,
            venue: present({ name: answer.venueName, address: answer.venueAddress }),
            price: answer.price,
            image: image ? pictureOf(image, answer.name) : null,
          }),
        },
      };
    }
    const { answer } = await this.request<QuoteAnswer>(kind, document, prompt, quoteSchema, "content.extract");
    return {
      title: cutText(answer.text.replace(/\s+/g, " ").trim(), ExtractionSettings.quoteTitleMaxCharacters),
      ...summaryOf(answer),
      content: {
        kind: "quote",
        quote: present({ text: answer.text, by: answer.by, work: answer.work, language: answer.language, translation: answer.translation }),
      },
    };
  }

  // A social post that shows how to make a dish, completed into a full recipe.
  extractPostRecipe(document: PageDocument): Promise<ExtractedItemParts> {
    return this.extractRecipe(document, true);
  }

  private async extractRecipe(document: PageDocument, forPost: boolean): Promise<ExtractedItemParts> {
    const prompt = (evidence: string) => fillTemplate(RECIPE_PROMPT, { ...recipePromptValues(forPost), pageEvidence: evidence });
    const { answer, candidates } = await this.request<RecipeAnswer>(
      "recipe",
      document,
      prompt,
      (forPost ? postRecipeSchema : recipeSchema) as import("zod").ZodType<RecipeAnswer>,
      forPost ? "recipe.complete" : "recipe.read",
    );
    const page = document.page;
    const image = chosen(candidates, answer.selectedImageIndex);
    return {
      title: answer.title,
      ...summaryOf(answer),
      content: {
        kind: "recipe",
        recipe: present({
          title: answer.title,
          publication: answer.publication ?? page.siteName ?? null,
          author: answer.author,
          publishedOn: answer.publishedOn ?? page.publishedOn ?? null,
          minutes: answer.minutes,
          image: image ? pictureOf(image, answer.title) : null,
          servings: answer.servings,
          ingredients: answer.ingredients.map((ingredient) =>
            present({
              id: ingredient.id,
              name: ingredient.name,
              singularName: ingredient.singularName,
              note: ingredient.note,
              group: ingredient.group,
              measures: ingredient.measures.map((measure) => present(measure)),
            }),
          ),
          method: answer.method,
          notes: answer.notes,
          filledInByAi: forPost && answer.filledInByAi === true ? true : null,
        }),
      },
    } as ExtractedItemParts;
  }
}
