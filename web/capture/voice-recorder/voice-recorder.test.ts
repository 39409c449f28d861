import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { formatDuration } from "./format-duration";
import { recordingType, voiceNoteFile } from "./recording-format";
import { HAND_OVER_FAILED, VoiceRecorder, type RecorderLike, type VoiceRecorderDeps } from "./voice-recorder";

test.each([
  [0, "0:00"],
  [59.9, "0:59"],
  [60, "1:00"],
  [605, "10:05"],
  [3599, "59:59"],
  [3600, "1:00:00"],
  [36_061, "10:01:01"],
  [-3, "0:00"],
  [Number.NaN, "0:00"],
  [Number.POSITIVE_INFINITY, "0:00"],
])("formatDuration(%d) is %s", (seconds, text) => {
  expect(formatDuration(seconds)).toBe(text);
});

describe("the recording's container and file", () => {
  test.each<[string[], string | undefined]>([
    [["audio/mp4;codecs=mp4a.40.2", "audio/mp4", "audio/webm"], "audio/mp4;codecs=mp4a.40.2"],
    [["audio/mp4", "audio/webm"], "audio/mp4"],
    [["audio/webm"], "audio/webm"],
    [[], undefined],
  ])("supported %j records as %s", (supported, chosen) => {
    expect(recordingType((type) => supported.includes(type))).toBe(chosen);
  });

  test.each([
    ["audio/mp4;codecs=mp4a.40.2", "Voice note.m4a", "audio/mp4"],
    ["audio/webm; codecs=opus", "Voice note.webm", "audio/webm"],
    ["audio/ogg", "Voice note.ogg", "audio/ogg"],
    ["audio/wav", "Voice note.m4a", "audio/wav"],
    ["", "Voice note.m4a", "audio/mp4"],
  ])("a recording typed %j becomes %s of type %s", (type, name, fileType) => {
    const file = voiceNoteFile(new Blob([new Uint8Array([1])], { type }), 5);
    expect([file.name, file.type, file.lastModified]).toEqual([name, fileType, 5]);
  });
});

class FakeRecorder implements RecorderLike {
  state: RecorderLike["state"] = "inactive";
  ondataavailable: ((event: { data: Blob }) => void) | null = null;
  onstop: (() => void) | null = null;
  constructor(
    readonly mimeType: string,
    private readonly bytes: number,
  ) {}
  start() {
    this.state = "recording";
  }
  pause() {
    this.state = "paused";
  }
  resume() {
    this.state = "recording";
  }
  stop() {
    this.state = "inactive";
    queueMicrotask(() => {
      this.ondataavailable?.({ data: new Blob([new Uint8Array(this.bytes)], { type: this.mimeType }) });
      this.onstop?.();
    });
  }
}

function setUp(options: { supported?: string[]; bytes?: number; refuse?: boolean; handOver?: (file: File) => Promise<void> } = {}) {
  const track = { stop: vi.fn() };
  const stream = { getTracks: () => [track] } as unknown as MediaStream;
  const recorders: FakeRecorder[] = [];
  const handedOver: File[] = [];
  const deps: VoiceRecorderDeps = {
    getUserMedia: vi.fn(async () => {
      if (options.refuse) throw new DOMException("Permission denied", "NotAllowedError");
      return stream;
    }),
    isTypeSupported: (type) => (options.supported ?? ["audio/webm"]).includes(type),
    createRecorder: vi.fn((_stream, recorderOptions: MediaRecorderOptions) => {
      const made = new FakeRecorder(recorderOptions.mimeType ?? "audio/webm", options.bytes ?? 10);
      recorders.push(made);
      return made;
    }),
    handOver: vi.fn(options.handOver ?? (async (file: File) => void handedOver.push(file))),
    hide: vi.fn(),
    now: () => Date.now(),
    logError: vi.fn(),
  };
  return { recorder: new VoiceRecorder(deps), deps, track, recorders, handedOver };
}

describe("the voice recorder", () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["Date", "setInterval", "clearInterval", "setTimeout"] });
  });
  afterEach(() => vi.useRealTimers());

  test("start asks for the microphone with its settings and records in the first supported type at 64 kb/s", async () => {
    const { recorder, deps } = setUp({ supported: ["audio/mp4", "audio/webm"] });
    await recorder.start();
    expect(recorder.state).toBe("recording");
    expect(deps.getUserMedia).toHaveBeenCalledWith({ audio: { echoCancellation: true, noiseSuppression: true } });
    expect(deps.createRecorder).toHaveBeenCalledWith(expect.anything(), { mimeType: "audio/mp4", audioBitsPerSecond: 64_000 });
  });

  test("with no supported type the recorder's default is taken", async () => {
    const { recorder, deps } = setUp({ supported: [] });
    await recorder.start();
    expect(deps.createRecorder).toHaveBeenCalledWith(expect.anything(), { audioBitsPerSecond: 64_000 });
  });

  test("a refused microphone is denied; the next start asks again; Close hides", async () => {
    const { recorder, deps } = setUp({ refuse: true });
    await recorder.start();
    expect(recorder.state).toBe("denied");
    await recorder.start();
    expect(deps.getUserMedia).toHaveBeenCalledTimes(2);
    recorder.cancel();
    expect(recorder.state).toBe("ready");
    expect(deps.hide).toHaveBeenCalled();
  });

  test("a start while recording changes nothing and the time goes on", async () => {
    const { recorder, deps } = setUp();
    await recorder.start();
    vi.advanceTimersByTime(3000);
    await recorder.start();
    expect(deps.getUserMedia).toHaveBeenCalledTimes(1);
    expect(recorder.snapshot().elapsedSeconds).toBeCloseTo(3, 1);
  });

  test("the elapsed time leaves out the pause and is refreshed every 200 ms while recording", async () => {
    const { recorder } = setUp();
    const seen = vi.fn();
    recorder.subscribe(seen);
    await recorder.start();
    vi.advanceTimersByTime(2000);
    recorder.togglePause();
    expect(recorder.state).toBe("paused");
    seen.mockClear();
    vi.advanceTimersByTime(60_000);
    expect(seen).not.toHaveBeenCalled();
    recorder.togglePause();
    vi.advanceTimersByTime(1000);
    expect(seen.mock.calls.length).toBeGreaterThanOrEqual(5);
    expect(recorder.elapsedSeconds()).toBeCloseTo(3, 5);
    expect(formatDuration(recorder.snapshot().elapsedSeconds)).toBe("0:03");
  });

  test("an MP4 recording pauses by finishing its recorder and resumes with a new one on the same microphone", async () => {
    const { recorder, deps, track, recorders, handedOver } = setUp({ supported: ["audio/mp4"] });
    await recorder.start();
    vi.advanceTimersByTime(2000);
    recorder.togglePause();
    expect(recorder.state).toBe("paused");
    expect(recorders.map(({ state }) => state)).toEqual(["inactive"]);
    vi.advanceTimersByTime(8000);
    recorder.togglePause();
    expect(recorders.map(({ state }) => state)).toEqual(["inactive", "recording"]);
    expect(deps.createRecorder).toHaveBeenLastCalledWith(expect.anything(), { mimeType: "audio/mp4", audioBitsPerSecond: 64_000 });
    vi.advanceTimersByTime(1000);
    recorder.togglePause();
    recorder.togglePause();
    expect(track.stop).not.toHaveBeenCalled();
    await recorder.done();
    expect(recorders.map(({ state }) => state)).toEqual(["inactive", "inactive", "inactive"]);
    expect(track.stop).toHaveBeenCalled();
    // Data that is not fragmented MP4 is handed over one take after the other.
    expect(handedOver.map((file) => [file.name, file.type, file.size])).toEqual([["Voice note.m4a", "audio/mp4", 30]]);
  });

  test("cancel while an MP4 recording is paused stops every recorder and saves nothing", async () => {
    const { recorder, deps, track, recorders } = setUp({ supported: ["audio/mp4"] });
    await recorder.start();
    recorder.togglePause();
    recorder.togglePause();
    recorder.togglePause();
    recorder.cancel();
    await Promise.resolve();
    expect(recorders.map(({ state }) => state)).toEqual(["inactive", "inactive"]);
    expect(track.stop).toHaveBeenCalled();
    expect(deps.handOver).not.toHaveBeenCalled();
  });

  test("done hands the recording over as a voice-note file, lets the microphone go and hides", async () => {
    const { recorder, deps, track, handedOver } = setUp({ supported: ["audio/webm"] });
    await recorder.start();
    const finishing = recorder.done();
    expect(recorder.state).toBe("saving");
    recorder.cancel();
    expect(recorder.state).toBe("saving");
    await finishing;
    expect(track.stop).toHaveBeenCalled();
    expect(handedOver.map((file) => [file.name, file.type, file.size])).toEqual([["Voice note.webm", "audio/webm", 10]]);
    expect(recorder.state).toBe("ready");
    expect(deps.hide).toHaveBeenCalledTimes(1);
  });

  test("an empty recording is dropped and the panel hidden", async () => {
    const { recorder, deps } = setUp({ bytes: 0 });
    await recorder.start();
    await recorder.done();
    expect(deps.handOver).not.toHaveBeenCalled();
    expect(deps.hide).toHaveBeenCalled();
    expect(recorder.state).toBe("ready");
  });

  test("a failed hand-over keeps the file as unsaved until Try again succeeds", async () => {
    let fail = true;
    const got: File[] = [];
    const { recorder, deps } = setUp({
      handOver: async (file) => {
        if (fail) throw "The staged capture files are full.";
        got.push(file);
      },
    });
    await recorder.start();
    await recorder.done();
    expect(recorder.state).toBe("unsaved");
    expect(deps.logError).toHaveBeenCalledWith(HAND_OVER_FAILED, "The staged capture files are full.");
    expect(deps.hide).not.toHaveBeenCalled();
    await recorder.start();
    expect(deps.getUserMedia).toHaveBeenCalledTimes(1);

    fail = false;
    await recorder.tryAgain();
    expect(got).toHaveLength(1);
    expect(recorder.state).toBe("ready");
    expect(deps.hide).toHaveBeenCalled();
  });

  test("cancel discards the recording, lets the microphone go and resets the time", async () => {
    const { recorder, deps, track } = setUp();
    await recorder.start();
    vi.advanceTimersByTime(1500);
    recorder.cancel();
    await Promise.resolve();
    expect(track.stop).toHaveBeenCalled();
    expect(deps.handOver).not.toHaveBeenCalled();
    expect(recorder.snapshot()).toEqual({ state: "ready", elapsedSeconds: 0 });
  });

  test("a cancel while the microphone is asked for lets the stream go when it comes", async () => {
    const { recorder, track, deps } = setUp();
    const starting = recorder.start();
    expect(recorder.state).toBe("requesting");
    recorder.cancel();
    await starting;
    expect(track.stop).toHaveBeenCalled();
    expect(deps.createRecorder).not.toHaveBeenCalled();
    expect(recorder.state).toBe("ready");
  });
});
