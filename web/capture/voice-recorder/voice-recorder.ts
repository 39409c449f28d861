// The voice recorder's state machine: microphone, recorder, elapsed time without the pauses,
// and the hand-over of the finished recording, with one kept copy when a hand-over fails.
import {
  MICROPHONE_CONSTRAINTS,
  RECORDING_BITS_PER_SECOND,
  recordingType,
  voiceNoteFile,
} from "./recording-format";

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

export const ELAPSED_REFRESH_MS = 200;
export const HAND_OVER_FAILED = "❌ The voice note couldn’t be handed over:";

export class VoiceRecorder {
  private own: OwnState = "ready";
  private handingOver = false;
  private kept: File | null = null;
  private stream: MediaStream | null = null;
  private recorder: RecorderLike | null = null;
  private chunks: Blob[] = [];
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
      const recorder = this.deps.createRecorder(stream, {
        ...(mimeType && { mimeType }),
        audioBitsPerSecond: RECORDING_BITS_PER_SECOND,
      });
      const chunks: Blob[] = [];
      recorder.ondataavailable = (event) => {
        if (event.data.size > 0) chunks.push(event.data);
      };
      recorder.start();
      this.stream = stream;
      this.recorder = recorder;
      this.chunks = chunks;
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
    this.recorder.pause();
    this.accumulatedMs += this.deps.now() - this.stretchStart;
    this.own = "paused";
    this.stopTicker();
    this.tell();
  }

  resume(): void {
    if (this.handingOver || this.own !== "paused" || !this.recorder) return;
    this.recorder.resume();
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
    const recorder = this.recorder;
    const chunks = this.chunks;
    await stopped(recorder);
    this.release();
    this.own = "ready";
    const recording = new Blob(chunks, { type: recorder.mimeType });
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
    const recorder = this.recorder;
    if (recorder) {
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
    const recorder = this.recorder;
    if (recorder && recorder.state !== "inactive") recorder.stop();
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
    this.chunks = [];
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

function stopped(recorder: RecorderLike): Promise<void> {
  if (recorder.state === "inactive") return Promise.resolve();
  return new Promise((resolve) => {
    recorder.onstop = () => resolve();
    recorder.stop();
  });
}
