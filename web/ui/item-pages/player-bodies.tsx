// The players of item pages: the video page with its own controls and keys, and the audio page
// (its own file). Only one of the window's players sounds at a time.
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import type { ItemContentOf } from "../../library/record/item-record";
import { resolvedAddress, useMediaAddress } from "../cards/card-support";
import { remainingTime } from "../cards/card-formulas";
import { cn } from "../kit/class-names";
import { Icon, icons } from "../kit/icons";
import { clock, pagePreload, playOnly, releaseMedia } from "./media-playback";
import { nextSpeed, rememberedVideoRatio, rememberVideoRatio, VIDEO_SPEEDS } from "./item-page-rules";

export { AudioPage } from "./audio-page";

type Item = { id: string; title: string; thumbnail?: string };

const HIDE_CONTROLS_AFTER_MS = 2200;

export function VideoPage({ item, content }: { item: Item; content: Extract<ItemContentOf<"video">, { videoFile: unknown }> }) {
  const video = useRef<HTMLVideoElement>(null);
  const frame = useRef<HTMLDivElement>(null);
  const file = `${item.id}/${content.videoFile.url}`;
  const [ratio, setRatio] = useState(() => rememberedVideoRatio(file));
  const [playing, setPlaying] = useState(false);
  const [time, setTime] = useState(0);
  const [duration, setDuration] = useState(0);
  const [speed, setSpeed] = useState(1);
  const [muted, setMuted] = useState(false);
  const [volume, setVolume] = useState(1);
  const [fullScreen, setFullScreen] = useState(false);
  const [controlsShown, setControlsShown] = useState(true);
  const hideTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const canFullScreen = typeof document !== "undefined" && document.fullscreenEnabled;

  useEffect(() => {
    const onChange = () => setFullScreen(document.fullscreenElement === frame.current);
    document.addEventListener("fullscreenchange", onChange);
    return () => document.removeEventListener("fullscreenchange", onChange);
  }, []);
  useEffect(() => {
    const element = video.current;
    return () => {
      if (hideTimer.current) clearTimeout(hideTimer.current);
      releaseMedia(element);
    };
  }, []);
  const source = useMediaAddress(item, content.videoFile.url);

  const toggle = () => {
    const element = video.current;
    if (!element) return;
    if (element.paused) playOnly(element);
    else element.pause();
  };
  const skip = (by: number) => {
    if (video.current) video.current.currentTime = Math.max(0, Math.min(duration, video.current.currentTime + by));
  };
  const toggleFullScreen = () => {
    if (!canFullScreen) return;
    if (document.fullscreenElement) void document.exitFullscreen().catch(() => {});
    else void frame.current?.requestFullscreen().catch(() => {});
  };
  const poke = () => {
    setControlsShown(true);
    if (hideTimer.current) clearTimeout(hideTimer.current);
    hideTimer.current = setTimeout(() => setControlsShown(false), HIDE_CONTROLS_AFTER_MS);
  };
  // Keys while the pointer is over the player or it has the focus; text fields other than
  // sliders keep theirs.
  const onKey = (event: KeyboardEvent | globalThis.KeyboardEvent) => {
    const target = event.target as HTMLElement | null;
    if (event.defaultPrevented || event.metaKey || event.ctrlKey || event.altKey) return;
    if (target && (target.isContentEditable || target.tagName === "TEXTAREA" || target.tagName === "SELECT")) return;
    if (target?.tagName === "INPUT" && (target as HTMLInputElement).type !== "range") return;
    const key = event.key.toLowerCase();
    const actions: Record<string, () => void> = {
      " ": toggle,
      k: toggle,
      arrowleft: () => skip(-5),
      arrowright: () => skip(5),
      j: () => skip(-10),
      l: () => skip(10),
      m: () => setMuted((was) => !was),
      f: toggleFullScreen,
    };
    const action = actions[key];
    if (!action) return;
    event.preventDefault();
    event.stopPropagation();
    action();
  };
  const latestKey = useRef(onKey);
  latestKey.current = onKey;
  const pointerOver = useRef(false);
  useEffect(() => {
    // Before the item page's own keys, which give way to a handled key.
    const onDocumentKey = (event: globalThis.KeyboardEvent) => {
      const player = frame.current;
      if (!player || player.contains(document.activeElement ?? null)) return;
      // A page opened under a resting pointer has had no pointer event yet: its hover state says.
      if (pointerOver.current || player.matches(":hover")) latestKey.current(event);
    };
    document.addEventListener("keydown", onDocumentKey, true);
    return () => document.removeEventListener("keydown", onDocumentKey, true);
  }, []);
  const wide = ratio > 1.2;
  const shown = controlsShown || !playing;
  return (
    <div className="flex w-full justify-center">
      <div
        ref={frame}
        data-video-page
        tabIndex={0}
        onKeyDown={onKey}
        onPointerMove={poke}
        onPointerEnter={() => {
          pointerOver.current = true;
        }}
        onPointerLeave={() => {
          pointerOver.current = false;
        }}
        className="relative overflow-hidden rounded-2xl bg-[#000] shadow-xl outline-none"
        style={{ aspectRatio: String(ratio), width: `min(1080px, 100%, calc((100vh - 44px - 48px - 96px) * ${ratio}))` }}
      >
        <video
          ref={video}
          src={source}
          poster={resolvedAddress(item, item.thumbnail)}
          muted={muted}
          preload={pagePreload(content.videoFile)}
          className="absolute inset-0 size-full"
          onClick={toggle}
          onDoubleClick={toggleFullScreen}
          onLoadedMetadata={(event) => {
            const element = event.currentTarget;
            if (element.videoWidth && element.videoHeight) {
              const known = element.videoWidth / element.videoHeight;
              rememberVideoRatio(file, known);
              setRatio(known);
            }
            setDuration(element.duration || 0);
          }}
          onPlay={() => {
            setPlaying(true);
            poke();
          }}
          onPause={() => setPlaying(false)}
          onTimeUpdate={(event) => setTime(event.currentTarget.currentTime)}
        />
        {!playing ? (
          <button type="button" aria-label="Play" onClick={toggle} className="absolute top-1/2 left-1/2 flex size-16 -translate-x-1/2 -translate-y-1/2 items-center justify-center rounded-full bg-[#000]/55 text-[#fff] backdrop-blur-md">
            <Icon icon={icons.play} size={28} />
          </button>
        ) : null}
        <div className={cn("absolute inset-x-3 bottom-3 flex items-center gap-2 rounded-full bg-[#000]/55 px-3 py-1.5 text-[12px] text-[#fff] backdrop-blur-md transition-opacity", shown ? "opacity-100" : "pointer-events-none opacity-0")}>
          <button type="button" aria-label={playing ? "Pause" : "Play"} onClick={toggle} className="p-1">
            <Icon icon={playing ? icons.pause : icons.play} size={15} />
          </button>
          <span className="tabular-nums">{clock(time)}</span>
          {wide ? (
            <>
              <input
                type="range"
                aria-label="Position in video"
                aria-valuetext={`${clock(time)} of ${clock(duration)}`}
                min={0}
                max={duration || 0}
                step={0.1}
                value={time}
                onChange={(event) => {
                  if (video.current) video.current.currentTime = Number(event.target.value);
                }}
                className="min-w-0 flex-1 accent-[#fff]"
              />
              <span className="tabular-nums">{remainingTime(duration, time)}</span>
            </>
          ) : (
            <span className="flex-1" />
          )}
          <button
            type="button"
            className="px-1 tabular-nums"
            onClick={() => {
              const next = nextSpeed(VIDEO_SPEEDS, speed);
              setSpeed(next);
              if (video.current) video.current.playbackRate = next;
            }}
          >
            Speed {speed}×
          </button>
          <span className="group flex items-center gap-1">
            <button type="button" aria-label={muted ? "Unmute" : "Mute"} onClick={() => setMuted((was) => !was)} className="p-1">
              <Icon icon={muted ? icons.volumeOff : icons.volume} size={15} />
            </button>
            <input
              type="range"
              aria-label="Volume"
              min={0}
              max={1}
              step={0.05}
              value={muted ? 0 : volume}
              onChange={(event) => {
                const next = Number(event.target.value);
                setVolume(next);
                setMuted(next === 0);
                if (video.current) video.current.volume = next;
              }}
              className="hidden w-20 accent-[#fff] group-hover:block"
            />
          </span>
          {canFullScreen ? (
            <button type="button" aria-label={fullScreen ? "Leave full screen" : "Full screen"} onClick={toggleFullScreen} className="p-1">
              <Icon icon={fullScreen ? icons.close : icons.grid} size={15} />
            </button>
          ) : null}
        </div>
      </div>
    </div>
  );
}
