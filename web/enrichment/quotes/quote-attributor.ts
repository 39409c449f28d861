// Credits for the words the browser extension saved as a quote: the model splits the selection
// into its quotations and names who said each, from the saved page only. The saved HTML is parsed
// into an inert document (no scripts, no loads), never into the live page.
import { z } from "zod";
import type { AiModels } from "../ai-models";
import { collapsedText } from "../html-document";
import { buildEvidence, evidenceText } from "../page-evidence";
import { readDocumentFacts } from "../page-reader";
import { fillTemplate } from "../prompt-template";
import { askForObject } from "../structured-answer";

export const QUOTE_ATTRIBUTION_TIMEOUT_MS = 20_000;

export interface QuoteSelection {
  text: string;
  page: { url: string; title?: string; html: string };
}

export interface AttributedQuote {
  text: string;
  by?: string;
  work?: string;
  language?: string;
  translation?: string;
}

const requiredText = z.string().trim().min(1);
const optionalText = (description: string) => z.string().trim().min(1).nullable().describe(description);

export const attributedQuoteSchema = z.object({
  text: requiredText.describe("The quotation's exact words, keeping line breaks for verse"),
  by: optionalText("Who said or wrote it, or null when the page doesn't say"),
  work: optionalText("The book, speech, song or article it comes from, or null"),
  language: optionalText("The quotation's language as a short code like en or pt"),
  translation: optionalText("An English translation when the words aren't English, or null"),
});

export const quoteAttributionSchema = z.object({
  quotes: z.array(attributedQuoteSchema).min(1).describe("Each quotation in the selection, in the order it appears"),
});

export type QuoteAttributionAnswer = z.infer<typeof quoteAttributionSchema>;

export const QUOTE_ATTRIBUTION_PROMPT = [
  "Someone selected these words on a web page to keep as a quote. Find the quotation they hold, or each one when they hold several, and say who said or wrote it, using only what the page shows.",
  "## The selected words\n{{words}}",
  "## Page evidence\n{{pageEvidence}}",
  [
    "## How to answer",
    "- A selection can take in more than one quotation, such as a run of quotes from a list, each with its own credit. Return each one separately, in the order they appear. One quotation is one entry, however many sentences, lines or verses it has.",
    "- Give the quotation's own words as text, copied exactly from the selection. Leave out what surrounds them in it: quotation marks, a list number, and the credit when the selection includes one. Never change, add or correct a word, and keep line breaks in verse. When the words appear both in their own script and spelled out for saying them, such as Chinese with its pinyin, keep only their own script.",
    "- Give who said or wrote each quotation. When the page quotes someone, that's the person it quotes, not the page's author. When the words are the page's own, that's its author, when the page names one.",
    "- Give the book, speech, song, film or article the words come from, as the page names it. When the words are the page's own, that's the page's title without the site's name.",
    "- Give the words' language as a short code like en or pt. When they aren't English, give an English translation, using the page's own when it has one.",
    "- A wrong name is worse than none. Return null for by, work or translation when the page doesn't make them clear.",
  ].join("\n"),
].join("\n\n");

/** The page evidence the prompt carries: the saved page's facts, its title else the one the extension sent. */
export function selectionEvidenceText(selection: QuoteSelection): string {
  const facts = readDocumentFacts(selection.page.html, selection.page.url);
  const title = facts.title ?? collapsedText(selection.page.title);
  const page = title === undefined ? facts : { ...facts, title };
  return evidenceText(buildEvidence({ html: selection.page.html, page }, "quote"));
}

export function quoteAttributionPrompt(selection: QuoteSelection): string {
  return fillTemplate(QUOTE_ATTRIBUTION_PROMPT, { words: selection.text, pageEvidence: selectionEvidenceText(selection) });
}

function withoutNulls(answer: QuoteAttributionAnswer["quotes"][number]): AttributedQuote {
  const quote: AttributedQuote = { text: answer.text };
  for (const field of ["by", "work", "language", "translation"] as const) {
    const value = answer[field];
    if (value) quote[field] = value;
  }
  return quote;
}

export class QuoteAttributor {
  constructor(private readonly models: AiModels) {}

  async attribute(selection: QuoteSelection, signal?: AbortSignal): Promise<AttributedQuote[]> {
    const limit = AbortSignal.timeout(QUOTE_ATTRIBUTION_TIMEOUT_MS);
    const answer = await askForObject(this.models.model("quote.attribute"), {
      schema: quoteAttributionSchema,
      name: "quotes",
      prompt: quoteAttributionPrompt(selection),
      abortSignal: signal ? AbortSignal.any([signal, limit]) : limit,
    });
    return answer.quotes.map(withoutNulls);
  }
}
