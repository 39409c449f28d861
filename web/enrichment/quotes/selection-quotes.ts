// The quotes a saved selection becomes: the credited quotations the model finds in it, else the
// selected words as one quote without credit. A provider refusal also pauses link improvements;
// a busy provider is not a refusal. Without AI the model is not asked.
import { isAiProviderBusy, isAiProviderFailure } from "../ai-errors";
import type { LibraryAiService } from "../library-ai-service";
import type { AttributedQuote, QuoteSelection } from "./quote-attributor";

export const ATTRIBUTION_FAILURE_LOG = "❌ The quote couldn't be credited.";

export interface SelectionQuoteOptions {
  ai: Pick<LibraryAiService, "hasAi" | "attributeQuotes">;
  onProviderRefusal(): void;
  log?: (message: string, error: unknown) => void;
  signal?: AbortSignal;
}

export async function quotesForSelection(selection: QuoteSelection, options: SelectionQuoteOptions): Promise<AttributedQuote[]> {
  const uncredited = [{ text: selection.text }];
  if (!options.ai.hasAi) return uncredited;
  try {
    return await options.ai.attributeQuotes(selection, options.signal);
  } catch (error) {
    (options.log ?? console.error)(ATTRIBUTION_FAILURE_LOG, error);
    if (isAiProviderFailure(error) && !isAiProviderBusy(error)) options.onProviderRefusal();
    return uncredited;
  }
}
