// The models of one stored key: the request settings of each task for the key's provider and
// the embedding call. Every request goes through the fetch given (the shell's, adapted).
import { createOpenAI } from "@ai-sdk/openai";
import { createOpenRouter } from "@openrouter/ai-sdk-provider";
import {
  APICallError,
  embed as embedValue,
  TypeValidationError,
  type EmbeddingModel,
  type generateText,
  type LanguageModel,
} from "ai";
import type { AiProvider, AiProviderKey } from "./ai-key";
import { unwrapAiError } from "./ai-errors";
import { aiClientFetch, type FetchFunction } from "./ai-fetch";
import {
  aiTasks,
  EMBEDDING_DIMENSIONS,
  EMBEDDING_INPUT_LIMIT,
  EMBEDDING_MODEL,
  OPENROUTER_EMBEDDING_MODEL,
  type AiTaskId,
} from "./ai-tasks";

// The client's warnings (a setting the provider leaves out) would print at every request.
(globalThis as { AI_SDK_LOG_WARNINGS?: boolean }).AI_SDK_LOG_WARNINGS ??= false;

export const EMBEDDING_SHAPE_MESSAGE = "The embedding provider must return 512 finite values.";

type ProviderOptions = NonNullable<Parameters<typeof generateText>[0]["providerOptions"]>;

// What a call of the AI client takes for a task: spread into the call.
export interface AiRequestSettings {
  model: LanguageModel;
  temperature: number;
  maxOutputTokens: number;
  providerOptions?: ProviderOptions;
}

export interface AiModels {
  provider: AiProvider;
  model(task: AiTaskId): AiRequestSettings;
  // The vector of the text's first 16,000 code units.
  embed(text: string, signal?: AbortSignal): Promise<number[]>;
}

export interface AiModelOptions {
  fetch: FetchFunction;
  baseUrls: Record<AiProvider, string>;
}

export function checkedEmbedding(values: unknown): number[] {
  if (!Array.isArray(values) || values.length !== EMBEDDING_DIMENSIONS) throw new Error(EMBEDDING_SHAPE_MESSAGE);
  for (const value of values) {
    if (typeof value !== "number" || !Number.isFinite(value)) throw new Error(EMBEDDING_SHAPE_MESSAGE);
  }
  return values as number[];
}

function isMalformedAnswer(error: unknown): boolean {
  const inner = unwrapAiError(error);
  return (
    APICallError.isInstance(inner) &&
    inner.statusCode !== undefined &&
    inner.statusCode >= 200 &&
    inner.statusCode < 300 &&
    TypeValidationError.isInstance(inner.cause)
  );
}

async function embedWith(
  model: EmbeddingModel,
  text: string,
  signal: AbortSignal | undefined,
  providerOptions?: ProviderOptions,
): Promise<number[]> {
  let embedding: unknown;
  try {
    const value = text.slice(0, EMBEDDING_INPUT_LIMIT);
    ({ embedding } = await embedValue({ model, value, abortSignal: signal, providerOptions }));
  } catch (error) {
    // The client checks the answer's shape itself and calls a malformed answer (a value past
    // the number range reads as Infinity) an API-call error; it is the provider's bad answer,
    // not a refusal.
    if (isMalformedAnswer(error)) throw new Error(EMBEDDING_SHAPE_MESSAGE);
    throw error;
  }
  return checkedEmbedding(embedding);
}

export function createAiModels(key: AiProviderKey, options: AiModelOptions): AiModels {
  const fetch = aiClientFetch(options.fetch);
  if (key.provider === "openai") {
    const openai = createOpenAI({ apiKey: key.apiKey, baseURL: options.baseUrls.openai, fetch });
    const embedding = openai.embedding(EMBEDDING_MODEL);
    return {
      provider: "openai",
      model(task) {
        const settings = aiTasks[task];
        return {
          model: openai.responses(settings.openaiModel),
          temperature: settings.temperature,
          maxOutputTokens: settings.maxOutputTokens,
          ...(settings.reasoningEffort && { providerOptions: { openai: { reasoningEffort: settings.reasoningEffort } } }),
        };
      },
      embed: (text, signal) => embedWith(embedding, text, signal, { openai: { dimensions: EMBEDDING_DIMENSIONS } }),
    };
  }
  const openrouter = createOpenRouter({ apiKey: key.apiKey, baseURL: options.baseUrls.openrouter, fetch });
  const embedding = openrouter.textEmbeddingModel(OPENROUTER_EMBEDDING_MODEL, {
    extraBody: { dimensions: EMBEDDING_DIMENSIONS },
  });
  return {
    provider: "openrouter",
    model(task) {
      const settings = aiTasks[task];
      return {
        model: openrouter.chat(settings.openrouterModel),
        temperature: settings.temperature,
        maxOutputTokens: settings.maxOutputTokens,
        ...(settings.reasoningEffort && {
          providerOptions: { openrouter: { reasoning: { effort: settings.reasoningEffort } } },
        }),
      };
    },
    embed: (text, signal) => embedWith(embedding, text, signal),
  };
}
