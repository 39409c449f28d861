// The page's transcribe-audio job for one item: whether a run is pending (followed live) and
// how to ask for one.
import { useQueryClient } from "@tanstack/react-query";
import { useCallback, useSyncExternalStore } from "react";
import type { BackgroundJob } from "../enrichment/background-job";
import { pageJobsFor } from "../enrichment/use-background-jobs";
import { TRANSCRIBE_AUDIO_JOB, type TranscribeAudioInput } from "./transcribe-audio-job";

const noJob = () => () => {};

export function useTranscribeAudioJob(itemId: string, given?: BackgroundJob<TranscribeAudioInput>) {
  const client = useQueryClient();
  const job = given ?? (pageJobsFor(client).runner.job(TRANSCRIBE_AUDIO_JOB) as BackgroundJob<TranscribeAudioInput> | undefined);
  const pending = useSyncExternalStore(
    job ? (listener) => job.subscribe(listener) : noJob,
    () => job?.isPending(itemId) ?? false,
  );
  const transcribe = useCallback((again: boolean) => job?.trigger({ itemId, requested: true, again }), [job, itemId]);
  return { pending, transcribe };
}
