// The transcribe-audio job: audio items without a transcript are transcribed one at a time, the
// result is written onto the item, voice notes are named after their first words, and finished
// items go on to indexing.
import type { AppContext } from "../enrichment/app-context";
import type { JobBody } from "../enrichment/job-table";
import { runItemWrites } from "../enrichment/run-writes";
import type { AudioTranscript } from "../library/record/item-content";
import type { ItemRepository, LibraryItem } from "../library/repositories/item-repository";
import { createLogger, type Logger } from "../library/logger";
import { withComputedSize } from "../library/repositories/new-items";
import type { Transcript, TranscriptionServices } from "./transcription-service";
import { titleFromTranscript } from "./transcript-title";

export const TRANSCRIBE_AUDIO_JOB = "transcribe-audio";
export const VOICE_NOTE_TITLE = "Voice note";
export const TRANSCRIPTION_FAILED = "Couldn’t transcribe this audio.";
export const TRANSCRIPTION_TIMED_OUT = "Transcribing took too long. Try again.";

export interface TranscribeAudioInput {
  itemId: string;
  requested: boolean;
  again?: boolean;
}

export function doneTranscript(result: Transcript): AudioTranscript {
  return {
    status: "done",
    text: result.text.trim(),
    segments: result.segments,
    engine: result.engine,
    model: result.model,
    ...(typeof result.language === "string" && result.language !== "" && { language: result.language }),
  };
}

export function failureText(error: unknown): string {
  if (typeof error === "string" && error !== "") return error;
  if (error instanceof Error && error.message !== "") return error.message;
  return TRANSCRIPTION_FAILED;
}

export function failedTranscript(error: string): AudioTranscript {
  return { status: "failed", text: "", segments: [], error };
}

// The item with its transcript, or null when it is no longer audio.
export function withTranscript(record: LibraryItem, transcript: AudioTranscript): LibraryItem | null {
  if (record.content.kind !== "audio") return null;
  const done = transcript.status === "done";
  const title = done && record.title === VOICE_NOTE_TITLE ? (titleFromTranscript(transcript.text) ?? record.title) : record.title;
  return withComputedSize({
    ...record,
    title,
    content: { ...record.content, transcript },
    ...(done && { indexState: "indexing" as const }),
  });
}

async function writeTranscript(
  items: Pick<ItemRepository, "changeItem">,
  itemId: string,
  transcript: AudioTranscript,
): Promise<AudioTranscript | undefined> {
  const stored = await items.changeItem(itemId, (record) => withTranscript(record, transcript));
  return stored ? transcript : undefined;
}

function transcriptionOf(app: AppContext): TranscriptionServices {
  const services = app.transcription;
  if (!services) throw new Error("Transcription isn't available in this window.");
  return services;
}

export function transcribeAudioBody(logger: Logger = createLogger(TRANSCRIBE_AUDIO_JOB)): JobBody<TranscribeAudioInput, AudioTranscript | undefined> {
  return {
    async findWaiting({ library }) {
      const ids = await library.items.listAudioToTranscribe();
      return ids.map((itemId) => ({ itemId, requested: false }));
    },

    async run({ itemId, requested, again = false }, { library, app, signal }) {
      const item = await library.items.getItem(itemId);
      if (!item || item.content.kind !== "audio") return undefined;
      if (item.content.transcript?.status === "done" && !again) return undefined;
      const services = transcriptionOf(app);
      const choice = await services.choose(requested);
      if (!choice) return undefined;

      const content = item.content;
      let transcript: AudioTranscript;
      const started = Date.now();
      try {
        const result = await services.transcribe({ id: item.id, content }, choice, (path) => library.items.readItemFile(item, path), signal);
        transcript = doneTranscript(result);
      } catch (error) {
        transcript = failedTranscript(failureText(error));
        logger.warn("⚠️ Audio transcription produced a failed transcript.", { itemId, durationMs: Date.now() - started, error });
      }
      // A result that arrives after the time limit or a stop is thrown away.
      if (signal.aborted) return undefined;
      return writeTranscript(runItemWrites(library.items, signal), itemId, transcript);
    },

    async onSuccess(_input, _output, { app }) {
      await app.refreshItems();
    },

    async onFailure({ itemId }, { library, app, error, isTimeout, durationMs }) {
      if (isTimeout) {
        await writeTranscript(library.items, itemId, failedTranscript(TRANSCRIPTION_TIMED_OUT));
        logger.warn("⏱️ Transcribing ran out of time; it's marked failed to retry by hand.", { itemId, durationMs });
      } else {
        logger.error("❌ Transcribing failed.", error, { itemId, durationMs });
      }
      await app.refreshItems();
    },

    onIdle({ app }) {
      app.syncChanges?.();
    },
  };
}
