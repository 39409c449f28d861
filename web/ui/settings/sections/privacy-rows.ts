// The privacy section's three rows, from the AI switch, the stored key's provider and the
// transcription engine.
import type { AiProvider } from "../../../enrichment/ai-key";
import type { TranscriptionEngineSetting } from "../../../transcription/transcription-settings";

export interface PrivacyRow {
  title: string;
  detail: string;
  value: string;
}

export interface PrivacyFacts {
  aiEnabled: boolean;
  // The provider of the stored key, or null without one.
  keyProvider: AiProvider | null;
  engine: TranscriptionEngineSetting;
  // The places this build can keep copies in, in the order they are named; both when not given.
  copiesThrough?: readonly ("Google Drive" | "iCloud")[];
}

function libraryRow(copiesThrough: readonly string[]): PrivacyRow {
  if (copiesThrough.length === 0)
    return { title: "Your library", detail: "Kept as files on this computer.", value: "On this computer" };
  return {
    title: "Your library",
    detail: `Kept as files on this computer, and on your other devices through your own ${copiesThrough.join(" or ")}.`,
    value: "On your devices",
  };
}

const AI_DETAILS: Record<AiProvider, string> = {
  openai: "Pages and pictures go straight to OpenAI on your own account.",
  openrouter: "Pages and pictures go straight to OpenRouter on your own account.",
};

export function privacyRows({ aiEnabled, keyProvider, engine, copiesThrough = ["Google Drive", "iCloud"] }: PrivacyFacts): PrivacyRow[] {
  const ai =
    aiEnabled && keyProvider
      ? { title: "AI", detail: AI_DETAILS[keyProvider], value: "Your own key" }
      : { title: "AI", detail: "Nothing is sent to an AI provider.", value: "Off" };
  const transcription =
    engine === "openai"
      ? { title: "Transcription", detail: "Audio goes to OpenAI on your own key.", value: "OpenAI" }
      : { title: "Transcription", detail: "Audio is transcribed on this computer and never leaves it.", value: "On this computer" };
  return [
    libraryRow(copiesThrough),
    ai,
    transcription,
  ];
}
