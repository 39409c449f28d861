// The transcribe-audio job over a real library folder and index, with the engines stood in for.
import { expect, test, vi } from "vitest";
import type { AppContext } from "../enrichment/app-context";
import { BackgroundJob } from "../enrichment/background-job";
import { jobDefinition } from "../enrichment/job-table";
import type { ItemContentOf } from "../library/record/item-content";
import { openLibraryService, type LibraryService } from "../library/library-service";
import { createLogger } from "../library/logger";
import { newItem } from "../library/repositories/new-items";
import { shortId } from "../library/record/short-id";
import { useLibraryFixture } from "../test/library-fixture";
import { voiceNote } from "../test/transcribe-job";
import { failureText, transcribeAudioBody, TRANSCRIPTION_FAILED, TRANSCRIPTION_TIMED_OUT, type TranscribeAudioInput } from "./transcribe-audio-job";
import { createTranscriptionServices, type Transcript } from "./transcription-service";
import type { TranscriptionSettings } from "./transcription-settings";
import { titleFromTranscript } from "./transcript-title";

let library: LibraryService;
useLibraryFixture(["info"], async (started) => {
  library = await openLibraryService(started.opening({ welcomePhoto: false }));
});

const audio: ItemContentOf<"audio"> = { ...voiceNote(4), waveform: [0.1, 0.5] };

async function saveAudio(title = "Voice note", content: ItemContentOf<"audio"> = audio) {
  const record = newItem({ title, content, appearance: { dominantColor: "#222222" } }, { createId: shortId, now: () => new Date() });
  await library.items.saveItems([record]);
  return record;
}

function transcriptOf(text: string, language: string | null = "en"): Transcript {
  return { text: ` ${text} `, segments: [{ start: 0, end: 2.5, text }], language, engine: "whisper", model: "base" };
}

function setUp(engine: (path: string) => Promise<Transcript>, settings: TranscriptionSettings = {}) {
  const lines: string[] = [];
  const sink = { warn: (line: string) => lines.push(line), error: (line: string) => lines.push(line) };
  const onDevice = vi.fn((path: string, _language: string | null, _model: string) => engine(path));
  const refreshItems = vi.fn(async () => {});
  const syncChanges = vi.fn();
  const app = {
    refreshItems,
    syncChanges,
    transcription: createTranscriptionServices({
      readAiKey: async () => null,
      readSettings: () => settings,
      openAiBaseUrl: () => "http://127.0.0.1:9",
      fetch: globalThis.fetch,
      transcribeOnDevice: onDevice,
    }),
  } as unknown as AppContext;
  const job = new BackgroundJob(jobDefinition("transcribe-audio", transcribeAudioBody(createLogger("transcribe-audio", sink))));
  job.attach({ scope: { library, app, isOnline: () => true }, onError: (id, error) => lines.push(`${id} ${String(error)}`) });
  job.start();
  const run = (input: TranscribeAudioInput, maxDurationMs?: number) => job.triggerAndWait(input, { maxDurationMs });
  return { job, run, onDevice, refreshItems, syncChanges, lines, app };
}

test("a new recording is found, transcribed, retitled from its first seven words and marked for indexing", async () => {
  const record = await saveAudio();
  const words = "Buy milk and eggs then ring Mum, about the party on Sunday";
  const { job, run, onDevice, refreshItems } = setUp(async () => transcriptOf(words));
  expect(await job.definition.findWaiting!({ library, app: {} as AppContext, isOnline: () => true })).toEqual([
    { itemId: record.id, requested: false },
  ]);

  const result = await run({ itemId: record.id, requested: false });
  const done = { status: "done", text: words, segments: [{ start: 0, end: 2.5, text: words }], engine: "whisper", model: "base", language: "en" };
  expect(result).toEqual({ ok: true, output: done });
  expect(onDevice).toHaveBeenCalledWith(`items/${record.id}/files/recording.m4a`, null, "base");
  const stored = (await library.items.getItem(record.id))!;
  expect(stored.title).toBe("Buy milk and eggs then ring Mum…");
  expect(stored.content).toEqual({ ...audio, transcript: done });
  expect(stored.indexState).toBe("indexing");
  expect(stored.sizeBytes).toBeGreaterThan(record.sizeBytes);
  expect(refreshItems).toHaveBeenCalled();
  expect(await library.items.listAudioToTranscribe()).toEqual([]);
});

test.each([
  ["Voice note", "Call the plumber.", "Call the plumber."],
  ["Kitchen memo", "Call the plumber.", "Kitchen memo"],
  ["Voice note", "  ", "Voice note"],
])("a recording titled %j with the transcript %j is titled %j", async (title, text, expected) => {
  const record = await saveAudio(title);
  const { run } = setUp(async () => ({ ...transcriptOf(text), segments: [] }));
  await run({ itemId: record.id, requested: false });
  expect((await library.items.getItem(record.id))!.title).toBe(expected);
});

test("no speech stores a failed transcript with the engine's sentence and leaves the index state alone", async () => {
  const record = await saveAudio();
  const { run, lines } = setUp(() => Promise.reject("Quarn found no speech in this audio."));
  const before = (await library.items.getItem(record.id))!.indexState;
  const result = await run({ itemId: record.id, requested: false });
  const failed = { status: "failed", text: "", segments: [], error: "Quarn found no speech in this audio." };
  expect(result).toEqual({ ok: true, output: failed });
  const stored = (await library.items.getItem(record.id))!;
  expect(stored.content).toEqual({ ...audio, transcript: failed });
  expect(stored.title).toBe("Voice note");
  expect(stored.indexState).toBe(before);
  expect(lines.join("\n")).toContain("[transcribe-audio] ⚠️ Audio transcription produced a failed transcript.");
});

test("a language that is not a usable one stores no language", async () => {
  const record = await saveAudio();
  const { run } = setUp(async () => transcriptOf("hello", ""));
  const result = await run({ itemId: record.id, requested: false });
  expect(result.ok && result.output).not.toHaveProperty("language");
});

test("the setting off leaves new recordings alone, and a requested run still transcribes on the device", async () => {
  const record = await saveAudio();
  const { run, onDevice } = setUp(async () => transcriptOf("hello"), { engine: "off", language: "pt-BR" });
  expect(await run({ itemId: record.id, requested: false })).toEqual({ ok: true, output: undefined });
  expect(onDevice).not.toHaveBeenCalled();
  expect((await library.items.getItem(record.id))!.content).toEqual(audio);

  await run({ itemId: record.id, requested: true });
  expect(onDevice).toHaveBeenCalledWith(expect.any(String), "pt-BR", "base");
});

test("a done transcript is replaced only when asked again; a failed one is retried by a requested run", async () => {
  const record = await saveAudio();
  let text = "first words";
  const { run, onDevice } = setUp(async () => (text === "" ? Promise.reject(new Error("")) : transcriptOf(text)));
  await run({ itemId: record.id, requested: false });
  text = "second words";
  expect(await run({ itemId: record.id, requested: true })).toEqual({ ok: true, output: undefined });
  expect(onDevice).toHaveBeenCalledTimes(1);
  await run({ itemId: record.id, requested: true, again: true });
  expect((await library.items.getItem(record.id))!.content).toMatchObject({ transcript: { status: "done", text: "second words" } });

  text = "";
  await run({ itemId: record.id, requested: true, again: true });
  expect((await library.items.getItem(record.id))!.content).toMatchObject({ transcript: { status: "failed", error: TRANSCRIPTION_FAILED } });
  text = "third";
  await run({ itemId: record.id, requested: true });
  expect((await library.items.getItem(record.id))!.content).toMatchObject({ transcript: { status: "done", text: "third" } });
});

test("a run past its time limit stores the time-out sentence and the late result is thrown away", async () => {
  const record = await saveAudio();
  let finish: (transcript: Transcript) => void = () => {};
  const { run, lines, refreshItems } = setUp(() => new Promise((resolve) => (finish = resolve)));
  const result = await run({ itemId: record.id, requested: false }, 50);
  expect(result).toMatchObject({ ok: false, isTimeout: true });
  const timedOut = { status: "failed", text: "", segments: [], error: TRANSCRIPTION_TIMED_OUT };
  expect((await library.items.getItem(record.id))!.content).toEqual({ ...audio, transcript: timedOut });
  expect(lines.join("\n")).toContain("⏱️ Transcribing ran out of time; it's marked failed to retry by hand.");
  expect(refreshItems).toHaveBeenCalled();

  finish(transcriptOf("too late"));
  await new Promise((resolve) => setTimeout(resolve, 50));
  const stored = (await library.items.getItem(record.id))!;
  expect(stored.content).toEqual({ ...audio, transcript: timedOut });
  expect(stored.title).toBe("Voice note");
});

test("an item deleted or made another kind while it was transcribed is left alone", async () => {
  const gone = await saveAudio();
  const changed = await saveAudio();
  const { run } = setUp(async (path) => {
    if (path.includes(gone.id)) await library.items.permanentlyDeleteItems([gone.id]);
    else await library.items.changeItem(changed.id, (record) => ({ ...record, content: { kind: "note", note: { text: "now a note" } } }));
    return transcriptOf("hello");
  });
  expect(await run({ itemId: gone.id, requested: false })).toEqual({ ok: true, output: undefined });
  expect(await run({ itemId: changed.id, requested: false })).toEqual({ ok: true, output: undefined });
  expect(await library.items.getItem(gone.id)).toBeNull();
  expect((await library.items.getItem(changed.id))!.content).toEqual({ kind: "note", note: { text: "now a note" } });
});

test("the job asks sync to push once its queue is idle", async () => {
  const record = await saveAudio();
  const { job, run, syncChanges } = setUp(async () => transcriptOf("hello"));
  await run({ itemId: record.id, requested: false });
  await job.whenIdle();
  await vi.waitFor(() => expect(syncChanges).toHaveBeenCalled());
});

test.each<[unknown, string]>([
  ["The audio file couldn't be opened.", "The audio file couldn't be opened."],
  [new TypeError("error sending request"), "error sending request"],
  ["", TRANSCRIPTION_FAILED],
  [new Error(""), TRANSCRIPTION_FAILED],
  [{ code: 1 }, TRANSCRIPTION_FAILED],
])("a failure %j is stored as %j", (error, expected) => {
  expect(failureText(error)).toBe(expected);
});

test.each<[string, string | undefined]>([
  ["one two three four five six seven eight nine ten eleven twelve", "one two three four five six seven…"],
  ["one two three four five six seven, eight", "one two three four five six seven…"],
  ["one two three four five six seven… — eight", "one two three four five six seven…"],
  ["Call  the\nplumber.", "Call the plumber."],
  ["   ", undefined],
])("titleFromTranscript(%j) is %j", (text, title) => {
  expect(titleFromTranscript(text)).toBe(title);
});
