// The AI tasks and the request settings of each for either provider, and the embedding model.
export const AI_TASK_IDS = [
  "link.classify",
  "content.extract",
  "recipe.read",
  "recipe.complete",
  "item.index",
  "collection.suggest",
  "quote.attribute",
] as const;

export type AiTaskId = (typeof AI_TASK_IDS)[number];

export type ReasoningEffort = "high";

export interface AiTaskSettings {
  openaiModel: string;
  openrouterModel: string;
  temperature: number;
  maxOutputTokens: number;
  reasoningEffort?: ReasoningEffort;
}

const OPENROUTER_MODEL = "google/gemini-2.5-flash";

export const aiTasks: Record<AiTaskId, AiTaskSettings> = {
  "link.classify": { openaiModel: "gpt-5.4-nano", openrouterModel: OPENROUTER_MODEL, temperature: 0, maxOutputTokens: 512 },
  "content.extract": { openaiModel: "gpt-5.4-mini", openrouterModel: OPENROUTER_MODEL, temperature: 0.1, maxOutputTokens: 8_192 },
  "recipe.read": { openaiModel: "gpt-5.4-mini", openrouterModel: OPENROUTER_MODEL, temperature: 0, maxOutputTokens: 12_000 },
  "recipe.complete": {
    openaiModel: "gpt-5.4-mini",
    openrouterModel: OPENROUTER_MODEL,
    temperature: 0.2,
    maxOutputTokens: 24_000,
    reasoningEffort: "high",
  },
  "item.index": { openaiModel: "gpt-6-luna", openrouterModel: OPENROUTER_MODEL, temperature: 0.2, maxOutputTokens: 12_000 },
  "collection.suggest": { openaiModel: "gpt-5.4-mini", openrouterModel: OPENROUTER_MODEL, temperature: 0.2, maxOutputTokens: 4_096 },
  "quote.attribute": { openaiModel: "gpt-5.4-mini", openrouterModel: OPENROUTER_MODEL, temperature: 0, maxOutputTokens: 2_048 },
};

// The id recorded with every stored vector.
export const EMBEDDING_MODEL = "text-embedding-3-small";
export const OPENROUTER_EMBEDDING_MODEL = "openai/text-embedding-3-small";
export const EMBEDDING_DIMENSIONS = 512;
export const EMBEDDING_INPUT_LIMIT = 16_000;
