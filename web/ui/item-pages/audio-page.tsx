// The audio page: the waveform player with skips and speed, and the transcript lines under it (the
// segment being heard between its neighbours), or the transcription's state with the button that
// asks for a run. The player is lent to the inspector's transcript while the page is open.
import { AnimatePresence, motion, useReducedMotion } from "motion/react";
import { useEffect, useRef, useState } from "react";
import type { BackgroundJob } from "../../enrichment/background-job";
import type { ItemContentOf } from "../../library/record/item-record";
import { TRANSCRIPTION_FAILED, type TranscribeAudioInput } from "../../transcription/transcribe-audio-job";
import { TRANSCRIBING_HERE, transcriptPanelState } from "../../transcription/transcript-panel-rules";
import { useTranscribeAudioJob } from "../../transcription/use-transcribe-audio-job";
import { useMediaAddress } from "../cards/card-support";
import { cn } from "../kit/class-names";
import { Icon, icons } from "../kit/icons";
import { attachSharedPlayer, moveSharedPlayer, useSharedPlayer } from "../inspector/shared-player";
import { GridBackdrop } from "./grid-backdrop";
import { AUDIO_SPEEDS, nextSpeed, transcriptLineWindow } from "./item-page-rules";
import { clock, pagePreload, playOnly, releaseMedia } from "./media-playback";

type Item = { id: string; title: string };
type Segment = { start: number; end: number; text: string };

const round = "flex items-center justify-center rounded-full border border-ink/10 bg-ink/5 text-ink/80 hover:bg-ink/10";
const LINE_GLIDE = { type: "spring", stiffness: 260, damping: 30 } as const;

// The heard segment between its neighbours; lines glide in and out as the recording moves on.
function TranscriptLines({ segments, time, onSeek }: { segments: readonly Segment[]; time: number; onSeek(seconds: number): void }) {
  const reduced = useReducedMotion() ?? false;
  const { lines, heard } = transcriptLineWindow(segments, time);
  const glide = reduced ? { duration: 0 } : LINE_GLIDE;
  return (
    <ol data-transcript-lines className="flex w-full max-w-[540px] flex-col items-center gap-2 text-center">
      <AnimatePresence mode="popLayout" initial={false}>
        {lines.map((at) => (
          <motion.li
            key={at}
            layout={!reduced}
            initial={reduced ? false : { opacity: 0, y: 18 }}
            animate={{ opacity: 1, y: 0 }}
            exit={reduced ? { opacity: 0, transition: { duration: 0 } } : { opacity: 0, y: -18 }}
            transition={glide}
          >
            <button
              type="button"
              data-transcript-line={at}
              data-heard={at === heard || undefined}
              onClick={() => onSeek(segments[at].start)}
              className={cn("text-[16px] leading-[1.45]", at === heard ? "font-semibold text-ink" : "text-ink/65 hover:text-ink/70")}
            >
              {segments[at].text}
            </button>
          </motion.li>
        ))}
      </AnimatePresence>
    </ol>
  );
}

// What stands where the lines go when there are none: the run going on, or its failure or absence
// with the button that asks for one now.
function TranscriptState({ itemId, content, job }: { itemId: string; content: ItemContentOf<"audio">; job?: BackgroundJob<TranscribeAudioInput> }) {
  const { pending, transcribe } = useTranscribeAudioJob(itemId, job);
  const state = transcriptPanelState(content.transcript, pending);
  if (state.status === "transcribing")
    return (
      <p data-transcript-state="transcribing" role="status" className="text-[14px] text-ink/65">
        {TRANSCRIBING_HERE}
      </p>
    );
  const failed = state.status === "failed";
  return (
    <div data-transcript-state={state.status} className="flex max-w-[540px] flex-col items-center gap-3 text-center">
      <p className="text-[14px] text-ink/65">{failed ? state.errorMessage || TRANSCRIPTION_FAILED : "No transcript yet"}</p>
      <button type="button" className={cn(round, "h-8 px-4 text-[13px] font-medium")} onClick={() => void transcribe(false)}>
        {failed ? "Try again" : "Transcribe"}
      </button>
    </div>
  );
}

export interface AudioPageProps {
  item: Item;
  content: ItemContentOf<"audio">;
  /** The transcription job; the page's own when not given. */
  job?: BackgroundJob<TranscribeAudioInput>;
}

export function AudioPage({ item, content, job }: AudioPageProps) {
  const audio = useRef<HTMLAudioElement>(null);
  const [playing, setPlaying] = useState(false);
  const [speed, setSpeed] = useState(1);
  // The position is the shared player's, so a seek from the inspector moves the lines too.
  const shared = useSharedPlayer();
  const time = shared.itemId === item.id ? shared.time : 0;
  const duration = content.durationSeconds;
  const peaks = content.waveform.length > 0 ? content.waveform : Array(64).fill(0.2);
  const transcript = content.transcript;
  const source = useMediaAddress(item, content.url);
  // The inspector's transcript follows and seeks this player.
  useEffect(() => {
    const element = audio.current;
    return element ? attachSharedPlayer(item.id, element) : undefined;
  }, [item.id]);
  useEffect(() => {
    const element = audio.current;
    return () => releaseMedia(element);
  }, []);
  const seek = (to: number) => moveSharedPlayer(item.id, Math.max(0, Math.min(duration || Infinity, to)));
  let lines;
  if (transcript?.status === "done" && transcript.segments.length > 0) lines = <TranscriptLines segments={transcript.segments} time={time} onSeek={seek} />;
  else if (transcript?.status === "done") lines = <p className="max-w-[540px] text-center text-[16px] text-ink/80">{transcript.text}</p>;
  else lines = <TranscriptState itemId={item.id} content={content} job={job} />;
  return (
    <GridBackdrop className="absolute inset-0">
      <div data-audio-page className="flex flex-1 flex-col items-center justify-center gap-8 p-10">
        <div className="flex w-full max-w-[540px] flex-col gap-4 rounded-3xl bg-panel p-5 shadow-xl ring-1 ring-ink/10">
          <div className="flex items-center gap-3">
            <button
              type="button"
              aria-label={playing ? "Pause" : "Play"}
              className="flex size-12 shrink-0 items-center justify-center rounded-full bg-ink text-canvas"
              onClick={() => {
                const element = audio.current;
                if (!element) return;
                if (element.paused) playOnly(element);
                else element.pause();
              }}
            >
              <Icon icon={playing ? icons.pause : icons.play} size={20} />
            </button>
            <button
              type="button"
              aria-label="Position in recording"
              className="flex h-14 min-w-0 flex-1 items-center gap-[2px]"
              onClick={(event) => {
                const box = event.currentTarget.getBoundingClientRect();
                seek(((event.clientX - box.left) / box.width) * duration);
              }}
            >
              {peaks.map((peak, index) => (
                <span
                  key={index}
                  className={cn("min-w-[2px] flex-1 rounded-full", duration > 0 && index / peaks.length < time / duration ? "bg-ink" : "bg-ink/25")}
                  style={{ height: `${Math.max(10, peak * 100)}%` }}
                />
              ))}
            </button>
            <span className="w-12 shrink-0 text-right text-[12px] text-ink/65 tabular-nums">{clock(playing || time > 0 ? time : duration)}</span>
          </div>
          <div className="flex items-center justify-center gap-3">
            <button type="button" aria-label="Back 15 seconds" className={cn(round, "size-9")} onClick={() => seek(time - 15)}>
              <Icon icon={icons.skipBack} size={15} />
            </button>
            <button
              type="button"
              className={cn(round, "h-9 px-3 text-[12px] tabular-nums")}
              onClick={() => {
                const next = nextSpeed(AUDIO_SPEEDS, speed);
                setSpeed(next);
                if (audio.current) audio.current.playbackRate = next;
              }}
            >
              Speed {speed}×
            </button>
            <button type="button" aria-label="Forward 15 seconds" className={cn(round, "size-9")} onClick={() => seek(time + 15)}>
              <Icon icon={icons.skipForward} size={15} />
            </button>
          </div>
          <audio
            ref={audio}
            src={source}
            preload={pagePreload(content)}
            onPlay={() => setPlaying(true)}
            onPause={() => setPlaying(false)}
          />
        </div>
        {lines}
      </div>
    </GridBackdrop>
  );
}
