// The two engines of speech to text: the on-device transcriber behind `transcribe_audio_file`
// and OpenAI's audio transcriptions with the user's key, and the main window's services that
// the transcribe-audio job reaches through its AppContext.
import type { AiProviderKey } from "../enrichment/ai-key";
import type { ItemContentOf } from "../library/record/item-content";
import { invoke } from "../pages/shell";
import {
  pickTranscriptionEngine,
  readTranscriptionSettings,
  resolveTranscriptionSettings,
  type TranscriptionChoice,
  type TranscriptionSettings,
  type WhisperModelName,
} from "./transcription-settings";

export interface TranscriptSegment {
  start: number;
  end: number;
  text: string;
}

export interface Transcript {
  text: string;
  segments: TranscriptSegment[];
  language: string | null;
  engine: "whisper" | "openai";
  model: string;
}

export type AudioContent = ItemContentOf<"audio">;

export const OPENAI_TRANSCRIPTION_MODEL = "whisper-1";
export const OPENAI_KEY_REFUSED = "OpenAI didn't accept your key. Check it in Settings › AI.";
export const OPENAI_TRANSCRIPTION_FAILED = "OpenAI couldn't transcribe this audio. Try again soon.";
export const OPENAI_ANSWER_UNREADABLE = "OpenAI's transcript couldn't be read. Try again soon.";
export const OPENAI_KEY_NEEDED = "Add your OpenAI key in Settings › AI to use OpenAI.";

export type TranscriptionFetch = (input: string, init: RequestInit) => Promise<Response>;

export function transcribeOnDevice(path: string, language: string | null, model: WhisperModelName): Promise<Transcript> {
  return invoke<Transcript>("transcribe_audio_file", { path, language, model });
}

export interface OpenAiRequest {
  bytes: Uint8Array;
  fileName: string;
  mimeType: string;
  apiKey: string;
  language: string | null;
}

export interface OpenAiConnection {
  // The API base address, such as "https://api.openai.com/v1".
  baseUrl: string;
  fetch: TranscriptionFetch;
  signal?: AbortSignal;
}

// The code up to its first "-" or "_", as it was written.
function languagePart(code: string): string {
  return code.split(/[-_]/, 1)[0];
}

export function openAiTranscriptionBody(request: OpenAiRequest): FormData {
  const form = new FormData();
  form.append("file", new Blob([request.bytes as BlobPart], { type: request.mimeType }), request.fileName);
  form.append("model", OPENAI_TRANSCRIPTION_MODEL);
  form.append("response_format", "verbose_json");
  form.append("timestamp_granularities[]", "segment");
  if (request.language !== null) form.append("language", languagePart(request.language));
  return form;
}

function isTime(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value) && value >= 0;
}

// The answer's text, segments and language; null when a part the transcript stores is unusable,
// so that nothing unreadable is ever written onto the item.
function readOpenAiAnswer(answer: unknown): { text: string; segments: TranscriptSegment[]; language?: string } | null {
  if (typeof answer !== "object" || answer === null) return null;
  const { text, segments, language } = answer as Record<string, unknown>;
  if (typeof text !== "string") return null;
  const listed = segments === undefined || segments === null ? [] : segments;
  if (!Array.isArray(listed)) return null;
  const read: TranscriptSegment[] = [];
  for (const segment of listed) {
    if (typeof segment !== "object" || segment === null) return null;
    const { start, end, text: segmentText } = segment as Record<string, unknown>;
    if (!isTime(start) || !isTime(end) || end < start || typeof segmentText !== "string") return null;
    read.push({ start, end, text: segmentText.trim() });
  }
  return { text, segments: read, ...(typeof language === "string" && language !== "" && { language }) };
}

export async function transcribeWithOpenAi(request: OpenAiRequest, connection: OpenAiConnection): Promise<Transcript> {
  const url = `${connection.baseUrl.replace(/\/+$/, "")}/audio/transcriptions`;
  const response = await connection.fetch(url, {
    method: "POST",
    headers: { Authorization: `Bearer ${request.apiKey}` },
    body: openAiTranscriptionBody(request),
    signal: connection.signal,
  });
  if (!response.ok) {
    await response.body?.cancel().catch(() => undefined);
    throw new Error(response.status === 401 ? OPENAI_KEY_REFUSED : OPENAI_TRANSCRIPTION_FAILED);
  }
  let answer: unknown;
  try {
    answer = await response.json();
  } catch {
    throw new Error(OPENAI_ANSWER_UNREADABLE);
  }
  const read = readOpenAiAnswer(answer);
  if (!read) throw new Error(OPENAI_ANSWER_UNREADABLE);
  return {
    text: read.text,
    segments: read.segments,
    language: read.language ?? request.language,
    engine: "openai",
    model: OPENAI_TRANSCRIPTION_MODEL,
  };
}

export interface TranscribableItem {
  id: string;
  content: AudioContent;
}

export type ItemFileReader = (path: string) => Promise<Uint8Array>;

// What the jobs get as `transcription` in their AppContext.
export interface TranscriptionServices {
  choose(requested: boolean): Promise<TranscriptionChoice | null>;
  transcribe(item: TranscribableItem, choice: TranscriptionChoice, readFile: ItemFileReader, signal?: AbortSignal): Promise<Transcript>;
}

export interface TranscriptionServiceDeps {
  readAiKey(): Promise<AiProviderKey | null>;
  readSettings?(): TranscriptionSettings;
  openAiBaseUrl(): string;
  fetch: TranscriptionFetch;
  transcribeOnDevice?: typeof transcribeOnDevice;
}

export function audioFilePath(item: TranscribableItem): string {
  return ["items", item.id, item.content.url].join("/");
}

export function createTranscriptionServices(deps: TranscriptionServiceDeps): TranscriptionServices {
  const onDevice = deps.transcribeOnDevice ?? transcribeOnDevice;
  return {
    async choose(requested) {
      const settings = resolveTranscriptionSettings((deps.readSettings ?? readTranscriptionSettings)());
      const key = await deps.readAiKey();
      return pickTranscriptionEngine(settings, requested, key?.provider === "openai");
    },
    async transcribe(item, choice, readFile, signal) {
      if (choice.engine === "whisper") return onDevice(audioFilePath(item), choice.language, choice.whisperModel);
      const key = await deps.readAiKey();
      if (key?.provider !== "openai") throw new Error(OPENAI_KEY_NEEDED);
      const bytes = await readFile(item.content.url);
      return transcribeWithOpenAi(
        {
          bytes,
          fileName: `${item.content.name}.${item.content.extension}`,
          mimeType: item.content.mimeType,
          apiKey: key.apiKey,
          language: choice.language,
        },
        { baseUrl: deps.openAiBaseUrl(), fetch: deps.fetch, signal },
      );
    },
  };
}
