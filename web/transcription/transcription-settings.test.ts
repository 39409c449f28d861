import { describe, expect, test } from "vitest";
import type { LocalSettingHost } from "../ui/appearance/local-setting";
import {
  pickTranscriptionEngine,
  readTranscriptionSettings,
  resolveTranscriptionSettings,
  TRANSCRIPTION_SETTINGS_KEY,
  transcriptionSettingsStore,
  type TranscriptionSettings,
} from "./transcription-settings";

function memoryHost(initial?: string): LocalSettingHost & { text(): string | null } {
  const values = new Map<string, string>();
  if (initial !== undefined) values.set(TRANSCRIPTION_SETTINGS_KEY, initial);
  const storage = {
    getItem: (key: string) => values.get(key) ?? null,
    setItem: (key: string, value: string) => void values.set(key, value),
  } as Storage;
  return { storage: () => storage, events: () => undefined, text: () => values.get(TRANSCRIPTION_SETTINGS_KEY) ?? null };
}

describe("the stored record", () => {
  test.each<[string, string | undefined, TranscriptionSettings]>([
    ["absent", undefined, {}],
    ["not JSON", "{engine", {}],
    ["not an object", '["whisper"]', {}],
    ["complete", '{"engine":"openai","language":"pt","whisperModel":"small"}', { engine: "openai", language: "pt", whisperModel: "small" }],
    ["an unknown engine dropped alone", '{"engine":"cloud","language":"de"}', { language: "de" }],
    ["a language that is not text dropped", '{"language":7,"whisperModel":"large-v3"}', { whisperModel: "large-v3" }],
    ["an unknown model dropped", '{"engine":"off","whisperModel":"tiny"}', { engine: "off" }],
  ])("%s", (_, stored, expected) => {
    expect(readTranscriptionSettings(memoryHost(stored))).toEqual(expected);
  });

  test("an absent record resolves to on-device Whisper, automatic language and the base model", () => {
    expect(resolveTranscriptionSettings({})).toEqual({ engine: "whisper", language: "auto", whisperModel: "base" });
    expect(resolveTranscriptionSettings({ language: "fr" })).toEqual({ engine: "whisper", language: "fr", whisperModel: "base" });
  });

  test("writing one field keeps the others of the stored record", () => {
    const host = memoryHost('{"engine":"openai","language":"pt"}');
    const store = transcriptionSettingsStore(host);
    store.write({ ...store.read(), whisperModel: "large-v3-turbo" });
    expect(JSON.parse(host.text()!)).toEqual({ engine: "openai", language: "pt", whisperModel: "large-v3-turbo" });
  });
});

describe("pickTranscriptionEngine", () => {
  test.each<[string, TranscriptionSettings, boolean, boolean, ReturnType<typeof pickTranscriptionEngine>]>([
    ["no settings", {}, false, false, { engine: "whisper", language: null, whisperModel: "base" }],
    ["openai with an OpenAI key", { engine: "openai" }, false, true, { engine: "openai", language: null, whisperModel: "base" }],
    ["openai without an OpenAI key", { engine: "openai" }, false, false, { engine: "whisper", language: null, whisperModel: "base" }],
    ["off, not requested", { engine: "off" }, false, true, null],
    ["off but requested", { engine: "off", whisperModel: "small" }, true, true, { engine: "whisper", language: null, whisperModel: "small" }],
    ["a chosen language", { language: "pt-BR" }, false, false, { engine: "whisper", language: "pt-BR", whisperModel: "base" }],
  ])("%s", (_, settings, requested, hasKey, expected) => {
    expect(pickTranscriptionEngine(resolveTranscriptionSettings(settings), requested, hasKey)).toEqual(expected);
  });
});
