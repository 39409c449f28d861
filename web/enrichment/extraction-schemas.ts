// The output schemas of content extraction, with the checks JSON Schema cannot express (raw
// HTML and inline images in Markdown, a numeric price, the event time form) as refinements
// that the answer's validation runs.
import { z } from "zod";

export const ExtractionSettings = {
  modelRetries: 2,
  maximumHtmlCharacters: 60_000,
  maximumImageCandidates: 5,
  imageCandidatesToTry: 12,
  minimumImageEdge: 200,
  imageRequestTimeoutMs: 3_000,
  wordsPerMinute: 225,
  summaryMaxCharacters: 440,
  quoteTitleMaxCharacters: 60,
  minimumTimerSeconds: 10,
} as const;

export const TOO_SHORT_MESSAGE = "Extracted content is too short to be a complete document.";
export const RAW_HTML_MESSAGE = "Extracted Markdown cannot contain raw HTML.";
export const INLINE_IMAGE_MESSAGE = "Extracted Markdown cannot contain inline images.";
export const NO_PRICE_MESSAGE = "A product requires a concrete numeric price.";
export const TIME_FORM_MESSAGE = "Write times as the venue's local time with its offset from UTC, like 2026-11-14T21:00:00+00:00.";

export const requiredText = z.string().trim().min(1);
export const optionalText = (description: string) => z.string().trim().min(1).nullable().describe(description);

export function summaryField(kind: string) {
  return optionalText(
    `Plain one-to-two sentence TL;DR of what the ${kind} is and why it matters, from the page evidence only, at most 440 characters, or null when the page gives too little to say`,
  );
}

const imageIndex = z.number().int().min(0).nullable().describe("Zero-based image candidate index, or null when none matches");

const BLOCK_TAGS = "article|aside|blockquote|br|div|figcaption|figure|h[1-6]|hr|img|li|ol|p|picture|pre|section|span|table|tbody|td|th|thead|tr|ul";
const RAW_HTML = new RegExp(`<\\/?(?:${BLOCK_TAGS})(?=[\\s/>])[^>]*>`, "i");
const INLINE_IMAGE = /!\[[^\]]*\]\([^)]*\)/;

// Markdown without its fenced code blocks and inline code spans.
function outsideCode(markdown: string): string {
  const kept: string[] = [];
  let fence: string | null = null;
  for (const line of markdown.split("\n")) {
    const opening = /^ {0,3}(`{3,}|~{3,})/.exec(line);
    if (fence !== null) {
      if (opening && opening[1][0] === fence[0] && opening[1].length >= fence.length) fence = null;
      continue;
    }
    if (opening) {
      fence = opening[1];
      continue;
    }
    kept.push(line);
  }
  return kept.join("\n").replace(/(`+)[\s\S]*?\1/g, "");
}

export function hasRawHtml(markdown: string): boolean {
  return RAW_HTML.test(outsideCode(markdown));
}

export function hasInlineImage(markdown: string): boolean {
  return INLINE_IMAGE.test(outsideCode(markdown));
}

const markdownField = z
  .string()
  .trim()
  .min(100, TOO_SHORT_MESSAGE)
  .refine((value) => !hasRawHtml(value), RAW_HTML_MESSAGE)
  .refine((value) => !hasInlineImage(value), INLINE_IMAGE_MESSAGE)
  .describe(
    "Complete cleaned article body as readable Markdown: paragraphs separated by blank lines, ## and ### section headings, lists, blockquotes, and the page's bold and italics",
  );

export const articleSchema = z.object({
  title: requiredText.describe("Article title"),
  publication: optionalText("Publication name, or null when absent"),
  author: optionalText("Article author, or null when absent"),
  publishedOn: optionalText("Publication date, or null when absent"),
  markdown: markdownField,
  summary: summaryField("article"),
  selectedImageIndex: imageIndex,
});

export const productSchema = z.object({
  name: requiredText.describe("Specific product name"),
  price: requiredText.refine((value) => /\d/.test(value), NO_PRICE_MESSAGE).describe("Concrete source-backed price including currency"),
  brand: optionalText("Product brand, or null when absent"),
  availability: optionalText("Product availability, or null when absent"),
  variant: optionalText("Displayed product variant, or null when absent"),
  summary: summaryField("product"),
  selectedImageIndex: imageIndex,
});

export const bookSchema = z.object({
  title: requiredText.describe("Book title"),
  author: optionalText("Book author, or null when absent"),
  year: optionalText("Publication year, or null when absent"),
  pages: z.number().int().positive().nullable().describe("Page count, or null when absent"),
  summary: summaryField("book"),
  selectedImageIndex: z.number().int().min(0).describe("Required index of the matching front cover"),
});

const OFFSET_TIME = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}[+-]\d{2}:\d{2}$/;
const offsetTime = z.string().regex(OFFSET_TIME, TIME_FORM_MESSAGE);

export const eventSchema = z.object({
  name: requiredText.describe("Who or what is on: the artist, the teams, the speaker, or the event's own name"),
  subtitle: optionalText("The tour, competition or series it belongs to, or null"),
  startsAt: offsetTime.describe("When it starts"),
  endsAt: offsetTime.nullable().describe("When it ends, or null when the page doesn't say"),
  venueName: requiredText.describe("Where it is"),
  venueAddress: optionalText("The venue's street address and city, or null"),
  price: optionalText(
    'What admission costs, as the page writes it, with its currency, like "£25", "From $40", "€18–30" or "Free", or null when the page doesn\'t say',
  ),
  summary: summaryField("event"),
  selectedImageIndex: imageIndex,
});

export const quoteSchema = z.object({
  text: requiredText.describe("The quotation's exact words, keeping line breaks for verse"),
  by: optionalText("Who said or wrote it, or null when the page doesn't say"),
  work: optionalText("The book, speech, song or article it comes from, or null"),
  language: optionalText("The quotation's language as a short code like en or pt"),
  translation: optionalText("An English translation when the words aren't English, or null"),
  summary: summaryField("quote"),
});

export type ArticleAnswer = z.infer<typeof articleSchema>;
export type ProductAnswer = z.infer<typeof productSchema>;
export type BookAnswer = z.infer<typeof bookSchema>;
export type EventAnswer = z.infer<typeof eventSchema>;
export type QuoteAnswer = z.infer<typeof quoteSchema>;
