// The voice recorder: a small dark pill that records a voice note from the microphone and
// hands it to the main window.
import { useEffect, useLayoutEffect, useMemo, useRef, useSyncExternalStore, type ReactNode } from "react";
import { emitTo, invoke, listen, openUrl } from "../../pages/shell";
import { WindowLabels } from "../../pages/window-labels";
import { prefersReducedMotion, subscribeReducedMotion } from "../../ui/appearance/reduced-motion";
import { cn } from "../../ui/kit/class-names";
import { AppIcon, icons } from "../../ui/kit/icons";
import { Spinner } from "../../ui/kit/spinner";
import { stageFile } from "../staged-files";
import { useOpenFailure } from "../../ui/kit/open-failure";
import { formatDuration } from "./format-duration";
import { VoiceRecorder, type RecorderLike, type RecorderState } from "./voice-recorder";

// The system settings pane for the microphone's privacy.
export const MICROPHONE_SETTINGS_URL = "x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone";

function quietly(promise: Promise<unknown>): void {
  void promise.catch(() => undefined);
}

export function pageVoiceRecorder(): VoiceRecorder {
  return new VoiceRecorder({
    getUserMedia: (constraints) => navigator.mediaDevices.getUserMedia(constraints),
    isTypeSupported: (type) => typeof MediaRecorder !== "undefined" && MediaRecorder.isTypeSupported(type),
    createRecorder: (stream, options) => new MediaRecorder(stream, options) as unknown as RecorderLike,
    async handOver(file) {
      const ref = await stageFile(file);
      await emitTo(WindowLabels.main, WindowLabels.voiceRecorderRecording, ref);
    },
    hide: () => quietly(invoke("hide_voice_recorder")),
    now: () => performance.now(),
    logError: (message, error) => console.error(message, error),
  });
}

export function VoiceRecorderApp({ recorder: given }: { recorder?: VoiceRecorder }) {
  const recorder = useMemo(() => given ?? pageVoiceRecorder(), [given]);
  const { state, elapsedSeconds } = useSyncExternalStore(recorder.subscribe, recorder.snapshot);
  const pill = useRef<HTMLElement>(null);
  const [openFailure] = useOpenFailure();

  useEffect(() => {
    const stop = listen(WindowLabels.voiceRecorderStart, () => void recorder.start());
    const leave = () => recorder.dispose();
    window.addEventListener("pagehide", leave);
    return () => {
      void stop.then((unlisten) => unlisten());
      window.removeEventListener("pagehide", leave);
      recorder.dispose();
    };
  }, [recorder]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === " ") recorder.togglePause();
      else if (event.key === "Enter") void recorder.done();
      else if (event.key === "Escape") recorder.cancel();
      else return;
      event.preventDefault();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [recorder]);

  // The panel always has the pill's size.
  useLayoutEffect(() => {
    const element = pill.current;
    if (!element || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(([entry]) => {
      const box = entry.borderBoxSize?.[0];
      const width = Math.ceil(box?.inlineSize ?? element.getBoundingClientRect().width);
      const height = Math.ceil(box?.blockSize ?? element.getBoundingClientRect().height);
      if (width > 0 && height > 0) quietly(invoke("resize_voice_recorder", { width, height }));
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  return (
    <section
      ref={pill}
      aria-label="Voice recorder"
      data-recorder-state={state}
      className="dark inline-flex h-11 min-w-[240px] items-center gap-2.5 rounded-full bg-quarn-night/95 pr-1.5 pl-4 text-quarn-white ring-1 ring-quarn-white/10 select-none"
      onPointerDown={(event) => {
        if (event.button !== 0 || (event.target as HTMLElement).closest("button")) return;
        quietly(invoke("drag_voice_recorder"));
      }}
    >
      {state === "denied" ? (
        <Notice text={openFailure ?? "Microphone is off"} action="Allow" onAction={() => quietly(openUrl(MICROPHONE_SETTINGS_URL))} onClose={() => recorder.cancel()} />
      ) : state === "unsaved" ? (
        <Notice text="Couldn’t save" action="Try again" onAction={() => void recorder.tryAgain()} onClose={() => recorder.cancel()} />
      ) : (
        <Recording state={state} elapsedSeconds={elapsedSeconds} recorder={recorder} />
      )}
    </section>
  );
}

function useReducedMotion(): boolean {
  return useSyncExternalStore(subscribeReducedMotion, prefersReducedMotion, () => false);
}

const BAR_HEIGHTS = [8, 14, 10, 16];

function Recording({ state, elapsedSeconds, recorder }: { state: RecorderState; elapsedSeconds: number; recorder: VoiceRecorder }) {
  const reduced = useReducedMotion();
  const recording = state === "recording";
  const active = recording || state === "paused";
  return (
    <>
      <span aria-hidden className="flex size-3.5 items-center justify-center rounded-full ring-1 ring-quarn-white/25">
        {state === "requesting" ? null : (
          <span
            data-status-dot
            className={cn("size-2 rounded-full bg-tint-red", recording && !reduced && "animate-pulse", !recording && "opacity-40")}
          />
        )}
      </span>
      <span aria-hidden className={cn("flex h-4 items-center gap-[3px]", !recording && "opacity-35")}>
        {BAR_HEIGHTS.map((height, i) => (
          <span key={i} className="w-[3px] rounded-full bg-quarn-white/80" style={{ height }} />
        ))}
      </span>
      <span data-elapsed className="min-w-[3ch] flex-1 text-[13px] font-medium tabular-nums">
        {formatDuration(elapsedSeconds)}
      </span>
      <span className="flex items-center gap-1">
        <RoundButton label={state === "paused" ? "Resume" : "Pause"} disabled={!active} onClick={() => recorder.togglePause()}>
          <AppIcon icon={state === "paused" ? icons.play : icons.pause} size={14} />
        </RoundButton>
        <RoundButton label="Done" disabled={!active && state !== "saving"} busy={state === "saving"} onClick={() => void recorder.done()} tone="done">
          {state === "saving" ? <Spinner size="sm" label="Saving" /> : <AppIcon icon={icons.check} size={15} />}
        </RoundButton>
        <RoundButton label="Cancel" disabled={state === "saving"} onClick={() => recorder.cancel()}>
          <AppIcon icon={icons.close} size={14} />
        </RoundButton>
      </span>
    </>
  );
}

function RoundButton(props: { label: string; disabled?: boolean; busy?: boolean; tone?: "done"; onClick(): void; children: ReactNode }) {
  return (
    <button
      type="button"
      aria-label={props.label}
      title={props.label}
      disabled={props.disabled}
      aria-busy={props.busy || undefined}
      onClick={props.onClick}
      className={cn(
        "flex size-8 items-center justify-center rounded-full bg-quarn-white/10 text-quarn-white/85 transition-colors hover:bg-quarn-white/20 disabled:opacity-40 disabled:hover:bg-quarn-white/10",
        props.tone === "done" && "bg-quarn-white text-quarn-night hover:bg-quarn-white/85 disabled:hover:bg-quarn-white",
        props.busy && "disabled:opacity-100",
      )}
    >
      {props.children}
    </button>
  );
}

function Notice({ text, action, onAction, onClose }: { text: string; action: string; onAction(): void; onClose(): void }) {
  return (
    <>
      <span className="text-[13px] font-medium whitespace-nowrap text-quarn-white/85">{text}</span>
      <button type="button" onClick={onAction} className="h-8 rounded-full bg-quarn-white px-3 text-[12px] font-semibold whitespace-nowrap text-quarn-night hover:bg-quarn-white/85">
        {action}
      </button>
      <RoundButton label="Close" onClick={onClose}>
        <AppIcon icon={icons.close} size={14} />
      </RoundButton>
    </>
  );
}
