// A recorded voice note's content and a transcribe-audio job whose runs wait until released,
// for the components that show a transcript and ask the job for a run.
import { act } from "@testing-library/react";
import type { AppContext } from "../enrichment/app-context";
import { BackgroundJob } from "../enrichment/background-job";
import { jobDefinition } from "../enrichment/job-table";
import type { AudioTranscript, ItemContentOf } from "../library/record/item-content";
import type { LibraryService } from "../library/library-service";
import type { TranscribeAudioInput } from "../transcription/transcribe-audio-job";

export function voiceNote(durationSeconds: number, transcript?: AudioTranscript): ItemContentOf<"audio"> {
  return {
    kind: "audio",
    origin: "recording",
    name: "Voice note",
    extension: "m4a",
    mimeType: "audio/mp4",
    size: "1 KB",
    durationSeconds,
    waveform: [],
    url: "files/recording.m4a",
    ...(transcript && { transcript }),
  };
}

// The job's inputs in the order asked; `release` ends the run that is going on.
export function heldTranscribeJob() {
  let release: () => void = () => {};
  const inputs: TranscribeAudioInput[] = [];
  const job = new BackgroundJob<TranscribeAudioInput>(
    jobDefinition("transcribe-audio", {
      run: (input) => {
        inputs.push(input);
        return new Promise<undefined>((resolve) => (release = () => resolve(undefined)));
      },
    }),
  );
  job.attach({ scope: { library: {} as LibraryService, app: {} as AppContext, isOnline: () => true }, onError: () => {} });
  job.start();
  return { job, inputs, release: () => act(async () => release()) };
}
