// The user's transcription settings, kept in local storage for every window, and the choice of
// engine for one transcription.
import { z } from "zod";
import { localSetting, type LocalSettingHost } from "../ui/appearance/local-setting";

export const TRANSCRIPTION_SETTINGS_KEY = "quarn.transcription-settings";

export const TRANSCRIPTION_ENGINES = ["whisper", "openai", "off"] as const;
export const WHISPER_MODEL_NAMES = ["base", "small", "large-v3-turbo", "large-v3"] as const;

export type TranscriptionEngineSetting = (typeof TRANSCRIPTION_ENGINES)[number];
export type WhisperModelName = (typeof WHISPER_MODEL_NAMES)[number];

export interface TranscriptionSettings {
  engine?: TranscriptionEngineSetting;
  language?: string;
  whisperModel?: WhisperModelName;
}

export type ResolvedTranscriptionSettings = Required<TranscriptionSettings>;

export interface TranscriptionChoice {
  engine: "whisper" | "openai";
  // A language code, or null for automatic detection.
  language: string | null;
  whisperModel: WhisperModelName;
}

// Each field on its own: a value that does not fit is dropped, an unreadable record is empty.
const settingsSchema: z.ZodType<TranscriptionSettings> = z
  .unknown()
  .transform((value): TranscriptionSettings => {
    if (typeof value !== "object" || value === null || Array.isArray(value)) return {};
    const stored = value as Record<string, unknown>;
    const settings: TranscriptionSettings = {};
    const engine = z.enum(TRANSCRIPTION_ENGINES).safeParse(stored.engine);
    if (engine.success) settings.engine = engine.data;
    if (typeof stored.language === "string") settings.language = stored.language;
    const model = z.enum(WHISPER_MODEL_NAMES).safeParse(stored.whisperModel);
    if (model.success) settings.whisperModel = model.data;
    return settings;
  });

export function transcriptionSettingsStore(host?: LocalSettingHost) {
  return localSetting<TranscriptionSettings>(TRANSCRIPTION_SETTINGS_KEY, settingsSchema, {}, host);
}

export function readTranscriptionSettings(host?: LocalSettingHost): TranscriptionSettings {
  return transcriptionSettingsStore(host).read();
}

export function resolveTranscriptionSettings(stored: TranscriptionSettings): ResolvedTranscriptionSettings {
  return {
    engine: stored.engine ?? "whisper",
    language: stored.language ?? "auto",
    whisperModel: stored.whisperModel ?? "base",
  };
}

// Null when nothing is to be transcribed: the setting is off and nobody asked.
export function pickTranscriptionEngine(
  settings: ResolvedTranscriptionSettings,
  requested: boolean,
  hasOpenAiKey: boolean,
): TranscriptionChoice | null {
  if (settings.engine === "off" && !requested) return null;
  return {
    engine: settings.engine === "openai" && hasOpenAiKey ? "openai" : "whisper",
    language: settings.language === "auto" ? null : settings.language,
    whisperModel: settings.whisperModel,
  };
}
