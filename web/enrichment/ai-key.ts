// The user's AI provider key in the secret store: read, saved trimmed, removed. Reading does
// not look at the AI switch; the AI service adds that condition where AI features are concerned.
import { z } from "zod";
import { deleteStoredSecret, readStoredSecret, writeStoredSecret } from "../library/native-command-bridge";

export const AI_PROVIDERS = ["openai", "openrouter"] as const;

export type AiProvider = (typeof AI_PROVIDERS)[number];

export const aiProviderNames: Record<AiProvider, string> = {
  openai: "OpenAI",
  openrouter: "OpenRouter",
};

export interface AiProviderKey {
  provider: AiProvider;
  apiKey: string;
}

const aiProviderKeySchema = z.object({ provider: z.enum(AI_PROVIDERS), apiKey: z.string() });

// A stored value that is not a key of a known provider reads as no key.
export async function readAiKey(): Promise<AiProviderKey | null> {
  const stored = await readStoredSecret("ai-key");
  const parsed = aiProviderKeySchema.safeParse(stored);
  return parsed.success ? parsed.data : null;
}

export async function saveAiKey(provider: AiProvider, apiKey: string): Promise<void> {
  const key: AiProviderKey = { provider, apiKey: apiKey.trim() };
  await writeStoredSecret("ai-key", key);
}

export async function removeAiKey(): Promise<void> {
  await deleteStoredSecret("ai-key");
}
