// The small players of the grid: the video file that plays while hovered, and the audio pill
// with its waveform, of which only one plays at a time in the window.
import { useEffect, useRef, useState } from "react";
import type { ItemContentOf } from "../../library/record/item-record";
import { isWide, posterTime } from "../../library/display/card-text";
import { Icon, icons } from "../kit/icons";
import { cn } from "../kit/class-names";
import { AUDIO_PILL_BARS, audioPillShare, AUDIO_PILL_MIN_WIDTH, fittedPeaks, remainingTime } from "./card-formulas";
import { releaseMedia } from "../item-pages/media-playback";
import { resolvedAddress, useMediaAddress } from "./card-support";

const HOVER_PLAY_DELAY_MS = 300;
const videoRatios = new Map<string, number>();

function clock(seconds: number): string {
  const whole = Math.max(0, Math.round(Number.isFinite(seconds) ? seconds : 0));
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, "0")}`;
}

export function VideoFileCard({
  item,
  content,
  hovered,
}: {
  item: { id: string; thumbnail?: string };
  content: Extract<ItemContentOf<"video">, { videoFile: unknown }>;
  hovered: boolean;
}) {
  const source = resolvedAddress(item, content.videoFile.url) ?? "";
  const media = useMediaAddress(item, content.videoFile.url);
  const poster = resolvedAddress(item, item.thumbnail);
  const video = useRef<HTMLVideoElement>(null);
  useEffect(() => {
    const element = video.current;
    return () => releaseMedia(element);
  }, []);
  const [ratio, setRatio] = useState(videoRatios.get(source) ?? 16 / 9);
  const [playing, setPlaying] = useState(false);
  const [muted, setMuted] = useState(true);
  const [time, setTime] = useState({ current: 0, duration: Number.NaN });

  useEffect(() => {
    const element = video.current;
    if (!element) return;
    if (!hovered) {
      element.pause();
      return;
    }
    const timer = setTimeout(() => void element.play().catch(() => {}), HOVER_PLAY_DELAY_MS);
    return () => clearTimeout(timer);
  }, [hovered]);

  return (
    <div data-card-kind="video" className="relative w-full overflow-hidden rounded-2xl bg-[#000]" style={{ aspectRatio: String(ratio) }}>
      <video
        ref={video}
        src={media}
        poster={poster}
        muted={muted}
        loop
        playsInline
        preload="metadata"
        className="absolute inset-0 h-full w-full object-cover"
        onLoadedMetadata={(event) => {
          const element = event.currentTarget;
          if (element.videoWidth && element.videoHeight) {
            const next = element.videoWidth / element.videoHeight;
            videoRatios.set(source, next);
            setRatio(next);
          }
          setTime({ current: element.currentTime, duration: element.duration });
          if (!poster) element.currentTime = posterTime(element.duration);
        }}
        onTimeUpdate={(event) => setTime({ current: event.currentTarget.currentTime, duration: event.currentTarget.duration })}
        onPlay={() => setPlaying(true)}
        onPause={() => setPlaying(false)}
      />
      {playing ? (
        <>
          <button
            type="button"
            className="pointer-events-auto absolute right-2 top-2 z-20 flex size-7 items-center justify-center rounded-full bg-[#000]/55 text-[#fff]"
            aria-label={muted ? "Hear the video" : "Mute the video"}
            onClick={(event) => {
              event.stopPropagation();
              setMuted(!muted);
            }}
          >
            <Icon icon={muted ? icons.volumeOff : icons.volume} size={15} />
          </button>
          {isWide(ratio) ? (
            <div className="absolute inset-x-3 bottom-2 flex items-center gap-2 text-[11px] text-[#fff]">
              <span className="h-[3px] flex-1 overflow-hidden rounded-full bg-[#fff]/30">
                <span className="block h-full bg-[#fff]" style={{ width: `${Number.isFinite(time.duration) && time.duration > 0 ? (time.current / time.duration) * 100 : 0}%` }} />
              </span>
              <span>{remainingTime(time.duration, time.current)}</span>
            </div>
          ) : null}
        </>
      ) : Number.isFinite(time.duration) ? (
        <span className="absolute bottom-2 right-2 rounded-full bg-[#000]/55 px-2 py-0.5 text-[11px] text-[#fff]">{clock(time.duration)}</span>
      ) : null}
    </div>
  );
}

// The one waveform that plays in the window.
let playingAudio: HTMLAudioElement | null = null;

function playOnly(element: HTMLAudioElement) {
  if (playingAudio && playingAudio !== element) playingAudio.pause();
  playingAudio = element;
  void element.play().catch(() => {});
}

export function AudioCard({
  item,
  content,
  transcribing,
}: {
  item: { id: string; title: string };
  content: ItemContentOf<"audio">;
  transcribing: boolean;
}) {
  const audio = useRef<HTMLAudioElement>(null);
  const source = useMediaAddress(item, content.url);
  const [playing, setPlaying] = useState(false);
  const [elapsed, setElapsed] = useState(0);
  useEffect(() => {
    const element = audio.current;
    return () => {
      if (playingAudio === element) playingAudio = null;
      releaseMedia(element);
    };
  }, []);
  const duration = content.durationSeconds;
  const progress = duration > 0 ? elapsed / duration : 0;
  const peaks = fittedPeaks(content.waveform.length > 0 ? content.waveform : Array(AUDIO_PILL_BARS).fill(0.2));
  const transcript = content.transcript?.status === "done" ? content.transcript.text.slice(0, 120) : "";
  return (
    <div data-card-kind="audio" className="rounded-2xl bg-paper p-3 shadow-sm ring-1 ring-inset ring-ink/10">
      <div
        data-audio-pill
        className="pointer-events-auto relative z-20 flex h-11 items-center gap-2 rounded-full bg-paper-foreground/6 pl-1.5 pr-3"
        style={{ width: `max(${AUDIO_PILL_MIN_WIDTH}px, ${audioPillShare(duration) * 100}%)`, maxWidth: "100%" }}
      >
        <button
          type="button"
          aria-label={`${playing ? "Pause" : "Play"} ${item.title}`}
          className="flex size-8 shrink-0 items-center justify-center rounded-full bg-paper-foreground text-paper"
          onClick={(event) => {
            event.stopPropagation();
            const element = audio.current;
            if (!element) return;
            if (element.paused) playOnly(element);
            else element.pause();
          }}
        >
          <Icon icon={playing ? icons.pause : icons.play} size={15} />
        </button>
        <span aria-hidden data-audio-waveform className="flex h-6 min-w-0 flex-1 items-center gap-[2px] overflow-hidden">
          {peaks.map((peak, index) => (
            <span
              key={index}
              className={cn("min-w-0 flex-1 rounded-full", index / peaks.length < progress ? "bg-paper-foreground" : "bg-paper-foreground/30")}
              style={{ height: `${Math.max(12, peak * 100)}%` }}
            />
          ))}
        </span>
        <span data-audio-time className="shrink-0 text-[11px] tabular-nums text-paper-foreground/70">{clock(playing || elapsed > 0 ? elapsed : duration)}</span>
        <audio
          ref={audio}
          src={source}
          preload="none"
          onPlay={() => setPlaying(true)}
          onPause={() => setPlaying(false)}
          onTimeUpdate={(event) => setElapsed(event.currentTarget.currentTime)}
          onEnded={(event) => {
            event.currentTarget.currentTime = 0;
            setElapsed(0);
          }}
        />
      </div>
      {transcribing ? (
        <p className="mt-2 flex items-center gap-1.5 px-1 text-[12px] text-paper-foreground/70">
          <span className="size-2 animate-pulse rounded-full bg-paper-foreground/40" /> Transcribing…
        </p>
      ) : transcript ? (
        <p className="mt-2 line-clamp-2 px-1 text-[12.5px] text-paper-foreground/70">{transcript}</p>
      ) : null}
    </div>
  );
}
