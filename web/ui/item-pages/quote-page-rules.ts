// The quote page's rules: the label above a translation, the edits of the words and of the
// speaker, and the item a changed quote is stored as.
import type { ItemRecord } from "../../library/record/item-record";
import { noteTitle } from "../../library/record/item-titles";

export interface PageQuote {
  text: string;
  by?: string;
  work?: string;
  language?: string;
  translation?: string;
}

/** "From the <language>" for a code with an English display name, else nothing. */
export function translationLabel(language: string | undefined): string | null {
  if (!language) return null;
  let name: string | undefined;
  try {
    name = new Intl.DisplayNames(["en"], { type: "language", fallback: "none" }).of(language);
  } catch {
    return null;
  }
  return name ? `From the ${name}` : null;
}

export type WordsEdit = { commit: PageQuote; draft: null } | { commit: null; draft: string };

/** Typed words that are not blank are committed at once; blank words stay a local draft. */
export function wordsEdit(quote: PageQuote, typed: string): WordsEdit {
  if (typed.trim() === "") return { commit: null, draft: typed };
  return { commit: { ...quote, text: typed }, draft: null };
}

function withBy(quote: PageQuote, by: string): PageQuote {
  const { by: _old, ...rest } = quote;
  return by === "" ? rest : { ...rest, by };
}

/** Each change of "Who said it" commits `by`; an empty value removes it. */
export function speakerChange(quote: PageQuote, typed: string): PageQuote {
  return withBy(quote, typed);
}

/** Leaving "Who said it" commits the name trimmed, removed when empty. */
export function speakerLeave(quote: PageQuote, typed: string): PageQuote {
  return withBy(quote, typed.trim());
}

/** The fields an item takes from its changed quote: the content and a title from the words. */
export function quoteItemFields(quote: PageQuote): Pick<ItemRecord, "content" | "title"> {
  return { content: { kind: "quote", quote }, title: noteTitle(quote.text) };
}
