// The "transcript" tab of an audio item's inspector: the engine of a done transcript with
// "Transcribe again" and "Copy transcript", over the transcript view the inspector gives.
import type { ComponentType } from "react";
import type { BackgroundJob } from "../enrichment/background-job";
import type { AudioTranscript, ItemContentOf } from "../library/record/item-content";
import { defaultClipboardRoute } from "../ui/actions/item-clipboard";
import { AppSmallButton } from "../ui/kit/buttons";
import type { TranscribeAudioInput } from "./transcribe-audio-job";
import { seekFraction, transcriptPanelState, type TranscriptPanelStatus } from "./transcript-panel-rules";
import { useTranscribeAudioJob } from "./use-transcribe-audio-job";

export interface TranscriptViewProps {
  status: TranscriptPanelStatus;
  segments: AudioTranscript["segments"];
  currentTime: number;
  playing: boolean;
  errorMessage?: string;
  onTranscribe(): void;
  onSeek(seconds: number): void;
}

export interface AudioItemPlayerState {
  currentTime: number;
  playing: boolean;
  durationSeconds: number;
  // A fraction of the recording, 0 to 1.
  seek(fraction: number): void;
}

export interface TranscriptPanelProps {
  item: { id: string };
  audio: ItemContentOf<"audio">;
  player: AudioItemPlayerState;
  View: ComponentType<TranscriptViewProps>;
  job?: BackgroundJob<TranscribeAudioInput>;
  copyText?(text: string): Promise<void>;
}

export function TranscriptPanel({ item, audio, player, View, job, copyText }: TranscriptPanelProps) {
  const { pending, transcribe } = useTranscribeAudioJob(item.id, job);
  const state = transcriptPanelState(audio.transcript, pending);
  const copy = copyText ?? ((text: string) => defaultClipboardRoute().writeText(text));
  return (
    <div data-transcript-panel data-status={state.status} className="flex min-h-0 flex-col">
      {state.showsHeader ? (
        <div className="flex flex-col gap-1.5 border-b border-ink/8 px-4 py-2">
          {state.engineLabel ? <span className="truncate text-[12px] text-muted">{state.engineLabel}</span> : null}
          <div className="flex items-center gap-2">
            <AppSmallButton onClick={() => transcribe(true)}>Transcribe again</AppSmallButton>
            <AppSmallButton onClick={() => void copy(state.text).catch(() => undefined)}>Copy transcript</AppSmallButton>
          </div>
        </div>
      ) : null}
      <View
        status={state.status}
        segments={state.segments}
        currentTime={player.currentTime}
        playing={player.playing}
        errorMessage={state.errorMessage}
        onTranscribe={() => transcribe(false)}
        onSeek={(seconds) => player.seek(seekFraction(seconds, player.durationSeconds))}
      />
    </div>
  );
}
