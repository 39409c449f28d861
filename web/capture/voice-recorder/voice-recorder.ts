// The voice recorder's state machine: microphone, recorder, elapsed time without the pauses,
// and the hand-over of the finished recording, with one kept copy when a hand-over fails.
// An MP4 recording is paused by finishing it and resumed as a new one, the takes joined at the
// end: the web view's recorder goes on recording through its own pause.
import {
  MICROPHONE_CONSTRAINTS,
  mimeEssence,
  RECORDING_BITS_PER_SECOND,
  recordingType,
  voiceNoteFile,
} from "./recording-format";
import { joinFragmentedMp4 } from "./recording-segments";

export type RecorderState = "ready" | "requesting" | "recording" | "paused" | "saving" | "denied" | "unsaved";
type OwnState = Exclude<RecorderState, "saving" | "unsaved">;

// The parts of MediaRecorder used here.
export interface RecorderLike {
  readonly state: "inactive" | "recording" | "paused";
  readonly mimeType: string;
  ondataavailable: ((event: { data: Blob }) => void) | null;
  onstop: (() => void) | null;
  start(): void;
  stop(): void;
  pause(): void;
  resume(): void;
}

export interface VoiceRecorderDeps {
  getUserMedia(constraints: MediaStreamConstraints): Promise<MediaStream>;
  isTypeSupported(type: string): boolean;
  createRecorder(stream: MediaStream, options: MediaRecorderOptions): RecorderLike;
  // Stages the file and tells the main window; rejects when either fails.
  handOver(file: File): Promise<void>;
  hide(): void;
  now(): number;
  logError(message: string, error: unknown): void;
}

export interface RecorderSnapshot {
  state: RecorderState;
  elapsedSeconds: number;
}

// One stretch of recording: its recorder, the data it gave and, once it was asked to, its stop.
interface Take {
  recorder: RecorderLike;
  chunks: Blob[];
  stopped: Promise<void> | null;
}

export const ELAPSED_REFRESH_MS = 200;
export const HAND_OVER_FAILED = "❌ The voice note couldn’t be handed over:";

export class VoiceRecorder {
  private own: OwnState = "ready";
  private handingOver = false;
  private kept: File | null = null;
  private stream: MediaStream | null = null;
  private recorder: RecorderLike | null = null;
  private takes: Take[] = [];
  private options: MediaRecorderOptions = {};
  private takesPerStretch = false;
  private accumulatedMs = 0;
  private stretchStart = 0;
  private ticker: ReturnType<typeof setInterval> | undefined;
  private snapshotValue: RecorderSnapshot = { state: "ready", elapsedSeconds: 0 };
  private readonly listeners = new Set<() => void>();

  constructor(private readonly deps: VoiceRecorderDeps) {}

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  };

  snapshot = (): RecorderSnapshot => this.snapshotValue;

  get state(): RecorderState {
    if (this.handingOver) return "saving";
    if (this.kept) return "unsaved";
    return this.own;
  }

  elapsedSeconds(): number {
    const running = this.own === "recording" && !this.handingOver ? this.deps.now() - this.stretchStart : 0;
    return (this.accumulatedMs + running) / 1000;
  }

  async start(): Promise<void> {
    if (this.handingOver || this.kept || (this.own !== "ready" && this.own !== "denied")) return;
    this.own = "requesting";
    this.tell();
    let stream: MediaStream | null = null;
    try {
      stream = await this.deps.getUserMedia(MICROPHONE_CONSTRAINTS);
      // Cancelled while the microphone was being asked for.
      if (this.own !== "requesting") {
        stopTracks(stream);
        return;
      }
      const mimeType = recordingType((type) => this.deps.isTypeSupported(type));
      const options = { ...(mimeType && { mimeType }), audioBitsPerSecond: RECORDING_BITS_PER_SECOND };
      const take = this.record(stream, options);
      this.stream = stream;
      this.options = options;
      this.recorder = take.recorder;
      this.takes = [take];
      this.takesPerStretch = mimeEssence(take.recorder.mimeType || mimeType || "") === "audio/mp4";
      this.accumulatedMs = 0;
      this.stretchStart = this.deps.now();
      this.own = "recording";
      this.startTicker();
    } catch {
      if (stream) stopTracks(stream);
      if (this.own === "requesting") this.own = "denied";
    }
    this.tell();
  }

  togglePause(): void {
    if (this.own === "recording") this.pause();
    else if (this.own === "paused") this.resume();
  }

  pause(): void {
    if (this.handingOver || this.own !== "recording" || this.recorder?.state !== "recording") return;
    if (this.takesPerStretch) this.stopTake(this.takes.at(-1)!);
    else this.recorder.pause();
    this.accumulatedMs += this.deps.now() - this.stretchStart;
    this.own = "paused";
    this.stopTicker();
    this.tell();
  }

  resume(): void {
    if (this.handingOver || this.own !== "paused" || !this.recorder || !this.stream) return;
    if (this.takesPerStretch) {
      try {
        const take = this.record(this.stream, this.options);
        this.takes.push(take);
        this.recorder = take.recorder;
      } catch {
        // No new recorder: what was recorded can still be finished.
        return;
      }
    } else {
      this.recorder.resume();
    }
    this.stretchStart = this.deps.now();
    this.own = "recording";
    this.startTicker();
    this.tell();
  }

  async done(): Promise<void> {
    if (this.handingOver || (this.own !== "recording" && this.own !== "paused") || !this.recorder) return;
    if (this.own === "recording") this.accumulatedMs += this.deps.now() - this.stretchStart;
    this.handingOver = true;
    this.stopTicker();
    this.tell();
    const takes = this.takes;
    await Promise.all(takes.map((take) => this.stopTake(take)));
    this.release();
    this.own = "ready";
    const recording = await joinedTakes(takes);
    if (recording.size === 0) {
      this.handingOver = false;
      this.tell();
      this.deps.hide();
      return;
    }
    await this.handOver(voiceNoteFile(recording, this.deps.now()));
  }

  async tryAgain(): Promise<void> {
    if (this.handingOver || !this.kept) return;
    this.handingOver = true;
    this.tell();
    await this.handOver(this.kept);
  }

  cancel(): void {
    if (this.handingOver) return;
    for (const { recorder } of this.takes) {
      recorder.ondataavailable = null;
      recorder.onstop = null;
      if (recorder.state !== "inactive") recorder.stop();
    }
    this.release();
    this.accumulatedMs = 0;
    this.own = "ready";
    this.kept = null;
    this.stopTicker();
    this.tell();
    this.deps.hide();
  }

  // The page goes away: the microphone is let go.
  dispose(): void {
    for (const { recorder } of this.takes) if (recorder.state !== "inactive") recorder.stop();
    this.release();
    this.stopTicker();
  }

  private async handOver(file: File): Promise<void> {
    try {
      await this.deps.handOver(file);
      this.kept = null;
      this.deps.hide();
    } catch (error) {
      this.deps.logError(HAND_OVER_FAILED, error);
      this.kept = file;
    } finally {
      this.handingOver = false;
      this.tell();
    }
  }

  private release(): void {
    if (this.stream) stopTracks(this.stream);
    this.stream = null;
    this.recorder = null;
    this.takes = [];
  }

  private record(stream: MediaStream, options: MediaRecorderOptions): Take {
    const recorder = this.deps.createRecorder(stream, options);
    const chunks: Blob[] = [];
    recorder.ondataavailable = (event) => {
      if (event.data.size > 0) chunks.push(event.data);
    };
    recorder.start();
    return { recorder, chunks, stopped: null };
  }

  private stopTake(take: Take): Promise<void> {
    take.stopped ??= stopped(take.recorder);
    return take.stopped;
  }

  private startTicker(): void {
    this.stopTicker();
    this.ticker = setInterval(() => this.tell(), ELAPSED_REFRESH_MS);
  }

  private stopTicker(): void {
    if (this.ticker !== undefined) clearInterval(this.ticker);
    this.ticker = undefined;
  }

  private tell(): void {
    this.snapshotValue = { state: this.state, elapsedSeconds: this.elapsedSeconds() };
    for (const listener of [...this.listeners]) listener();
  }
}

function stopTracks(stream: MediaStream): void {
  for (const track of stream.getTracks()) track.stop();
}

// One recording typed with the last recorder's type: the takes' MP4 joined when they can be, else
// their data one after the other.
async function joinedTakes(takes: Take[]): Promise<Blob> {
  const type = takes.at(-1)?.recorder.mimeType ?? "";
  const recorded = takes.map(({ chunks }) => new Blob(chunks, { type })).filter((take) => take.size > 0);
  if (recorded.length > 1 && mimeEssence(type) === "audio/mp4") {
    const joined = joinFragmentedMp4(await Promise.all(recorded.map(async (take) => new Uint8Array(await take.arrayBuffer()))));
    if (joined) return new Blob([joined], { type });
  }
  return new Blob(recorded, { type });
}

function stopped(recorder: RecorderLike): Promise<void> {
  if (recorder.state === "inactive") return Promise.resolve();
  return new Promise((resolve) => {
    recorder.onstop = () => resolve();
    recorder.stop();
  });
}
