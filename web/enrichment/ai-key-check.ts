// Whether a key works: one plain request with the link.classify settings of its provider, an
// output limit of 16 tokens and no retries, and a sentence for the user when it fails.
import { APICallError, generateText } from "ai";
import { aiProviderNames, type AiProvider, type AiProviderKey } from "./ai-key";
import type { FetchFunction } from "./ai-fetch";
import { unwrapAiError } from "./ai-errors";
import { createAiModels } from "./ai-models";
import { readAiBaseUrls } from "./ai-settings";
import { providerRefusal } from "./indexing/provider-refusal";

export const KEY_CHECK_PROMPT = "Reply with 1+1";

export type AiKeyCheck = { isWorking: true } | { isWorking: false; problem: string };

function problemOf(provider: AiProvider, error: unknown): string {
  const name = aiProviderNames[provider];
  const unreachable = `Couldn't reach ${name}. Check your connection and try again.`;
  const inner = unwrapAiError(error);
  if (!APICallError.isInstance(inner)) return unreachable;
  const status = inner.statusCode;
  if (status === undefined) return unreachable;
  if (status === 401 || status === 403) return `${name} didn't accept this key. Check it and paste it again.`;
  if (status === 402 || status === 429) return `${name} says this key has no credit left or is over its limit.`;
  return `${name} couldn't answer: ${inner.message}`;
}

export async function checkAiKey(
  key: AiProviderKey,
  fetch: FetchFunction,
  baseUrls: Record<AiProvider, string> = readAiBaseUrls(),
): Promise<AiKeyCheck> {
  const settings = createAiModels(key, { fetch, baseUrls }).model("link.classify");
  try {
    await generateText({ ...settings, maxOutputTokens: 16, maxRetries: 0, prompt: KEY_CHECK_PROMPT });
    // A working key releases the items parked by an earlier refusal.
    providerRefusal().clear();
    return { isWorking: true };
  } catch (error) {
    return { isWorking: false, problem: problemOf(key.provider, error) };
  }
}
