// What the transcript tab shows for an audio item: its status, the engine label of a done
// transcript, and where a segment's start puts the player.
import type { AudioTranscript } from "../library/record/item-content";

export type TranscriptPanelStatus = "done" | "transcribing" | "failed" | "none";

export interface TranscriptPanelState {
  status: TranscriptPanelStatus;
  segments: AudioTranscript["segments"];
  text: string;
  errorMessage?: string;
  // The header with the engine label and the transcribe-again and copy buttons.
  showsHeader: boolean;
  engineLabel?: string;
}

export const TRANSCRIBING_HERE = "Transcribing on this computer…";

export function engineLabel(engine: AudioTranscript["engine"]): string | undefined {
  if (engine === undefined) return undefined;
  return engine === "openai" ? "OpenAI" : "Whisper · on this computer";
}

export function transcriptPanelState(transcript: AudioTranscript | undefined, pending: boolean): TranscriptPanelState {
  if (pending) return { status: "transcribing", segments: [], text: "", showsHeader: false };
  if (!transcript) return { status: "none", segments: [], text: "", showsHeader: false };
  const done = transcript.status === "done";
  return {
    status: transcript.status,
    segments: transcript.segments,
    text: transcript.text,
    ...(transcript.error !== undefined && { errorMessage: transcript.error }),
    showsHeader: done,
    ...(done && { engineLabel: engineLabel(transcript.engine) }),
  };
}

// The player position, a fraction of the recording, for a segment starting at `start` seconds.
export function seekFraction(start: number, durationSeconds: number): number {
  if (!(durationSeconds > 0) || !Number.isFinite(start)) return 0;
  return Math.min(1, Math.max(0, start / durationSeconds));
}
