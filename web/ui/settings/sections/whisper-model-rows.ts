// The rows of the transcription section's "Model" group: each model's state from the model
// list, the latest progress event and the last download request, with its texts; and the
// engine and language options. Framework-free.
import { formatByteSize } from "../../kit/byte-size";
import type { TranscriptionEngineSetting, WhisperModelName } from "../../../transcription/transcription-settings";

// One entry of `whisper_models`.
export interface WhisperModelStatus {
  name: string;
  bytes: number;
  downloaded: boolean;
}

// One "whisper-model://progress" event.
export interface WhisperDownloadProgress {
  name: string;
  receivedBytes: number;
  totalBytes: number;
  finished: boolean;
}

export type WhisperModelRowState =
  | { name: string; state: "downloaded" | "missing"; bytes: number }
  | { name: string; state: "downloading"; bytes: number; receivedBytes: number }
  | { name: string; state: "failed"; bytes: number; problem: string };

export interface DownloadFailure {
  name: string;
  problem: string;
}

export const DOWNLOAD_STOPPED = "Download stopped.";

export const MODEL_TEXTS: Record<WhisperModelName, { title: string; detail: string }> = {
  base: { title: "Base", detail: "Built in, quick, for clear speech" },
  small: { title: "Small", detail: "Better with accents and noise" },
  "large-v3-turbo": { title: "Large v3 Turbo", detail: "Close to the best, and quick" },
  "large-v3": { title: "Large v3", detail: "The most accurate, and slowest" },
};

export function modelTexts(name: string): { title: string; detail: string } {
  return MODEL_TEXTS[name as WhisperModelName] ?? { title: name, detail: "" };
}

export function whisperModelRows(
  models: readonly WhisperModelStatus[],
  progress: WhisperDownloadProgress | null,
  pendingDownload: string | null,
  lastFailure: DownloadFailure | null,
): WhisperModelRowState[] {
  const downloading = progress ? progress.name : pendingDownload;
  const rows: WhisperModelRowState[] = [{ name: "base", state: "downloaded", bytes: 0 }];
  for (const model of models) {
    if (model.name === downloading) {
      rows.push({ name: model.name, state: "downloading", bytes: model.bytes, receivedBytes: progress?.receivedBytes ?? 0 });
    } else if (model.downloaded) {
      rows.push({ name: model.name, state: "downloaded", bytes: model.bytes });
    } else if (lastFailure && lastFailure.name === model.name && lastFailure.problem !== DOWNLOAD_STOPPED) {
      rows.push({ name: model.name, state: "failed", bytes: model.bytes, problem: lastFailure.problem });
    } else {
      rows.push({ name: model.name, state: "missing", bytes: model.bytes });
    }
  }
  return rows;
}

// The whole-number part of the share received, never rounded up.
export function downloadPercent(receivedBytes: number, bytes: number): number {
  if (!(bytes > 0)) return 0;
  return Math.floor((receivedBytes / bytes) * 100);
}

export function modelRowDetail(row: WhisperModelRowState): string {
  if (row.state === "downloading") return `Downloading… ${downloadPercent(row.receivedBytes, row.bytes)}%`;
  if (row.state === "failed") return row.problem;
  const { detail } = modelTexts(row.name);
  return row.name === "base" ? detail : `${detail} · ${formatByteSize(row.bytes)}`;
}

export interface EngineOption {
  value: TranscriptionEngineSetting;
  label: string;
  disabled: boolean;
}

export function engineOptions(hasOpenAiKey: boolean): EngineOption[] {
  return [
    { value: "whisper", label: "On this computer", disabled: false },
    { value: "openai", label: hasOpenAiKey ? "OpenAI" : "OpenAI (add a key under AI)", disabled: !hasOpenAiKey },
    { value: "off", label: "Off", disabled: false },
  ];
}

export const LANGUAGE_CODES = ["ar", "de", "en", "es", "fr", "hi", "it", "ja", "ko", "nl", "pl", "pt", "ru", "sv", "tr", "uk", "zh"] as const;

export interface LanguageOption {
  value: string;
  label: string;
}

function languageName(names: Intl.DisplayNames | null, code: string): string {
  try {
    return names?.of(code) || code;
  } catch {
    return code;
  }
}

// The locale when it is a language tag; a POSIX name such as "C" gives the default locale.
function usableLocales(locale: string | undefined): string[] | undefined {
  if (!locale) return undefined;
  try {
    return Intl.getCanonicalLocales(locale);
  } catch {
    return undefined;
  }
}

// "Automatic" first, then the languages named in the locale and sorted by its collation.
export function languageOptions(locale: string | undefined): LanguageOption[] {
  const locales = usableLocales(locale);
  let names: Intl.DisplayNames | null = null;
  try {
    names = new Intl.DisplayNames(locales, { type: "language" });
  } catch {
    names = null;
  }
  const collator = new Intl.Collator(locales);
  const languages = LANGUAGE_CODES.map((code) => ({ value: code, label: languageName(names, code) }));
  languages.sort((a, b) => collator.compare(a.label, b.label));
  return [{ value: "auto", label: "Automatic" }, ...languages];
}
