// @vitest-environment happy-dom
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, expect, test, vi } from "vitest";
import type { AudioTranscript } from "../library/record/item-content";
import { heldTranscribeJob, voiceNote } from "../test/transcribe-job";
import { TranscriptPanel, type TranscriptViewProps } from "./transcript-panel";
import { engineLabel, seekFraction, transcriptPanelState } from "./transcript-panel-rules";

afterEach(cleanup);

const done: AudioTranscript = {
  status: "done",
  text: "Hello there",
  segments: [{ start: 1, end: 2, text: "Hello there" }],
  engine: "openai",
  model: "whisper-1",
};

test.each<[AudioTranscript | undefined, boolean, string, boolean]>([
  [undefined, false, "none", false],
  [undefined, true, "transcribing", false],
  [done, true, "transcribing", false],
  [done, false, "done", true],
  [{ status: "failed", text: "", segments: [], error: "Quarn found no speech in this audio." }, false, "failed", false],
])("a stored transcript %j with a pending run %s shows %s", (transcript, pending, status, header) => {
  const state = transcriptPanelState(transcript, pending);
  expect([state.status, state.showsHeader]).toEqual([status, header]);
});

test.each([
  ["openai", "OpenAI"],
  ["whisper", "Whisper · on this computer"],
  [undefined, undefined],
] as const)("the engine %s is labelled %s", (engine, label) => {
  expect(engineLabel(engine)).toBe(label);
});

test.each([
  [30, 120, 0.25],
  [5, 0, 0],
  [200, 100, 1],
])("a segment at %d s of a %d s recording seeks to %d", (start, duration, fraction) => {
  expect(seekFraction(start, duration)).toBe(fraction);
});

function View(props: TranscriptViewProps) {
  return (
    <div data-view={props.status}>
      {props.errorMessage ? <p>{props.errorMessage}</p> : null}
      {props.segments.map((segment) => (
        <button key={segment.start} type="button" onClick={() => props.onSeek(segment.start)}>
          {segment.text}
        </button>
      ))}
      <button type="button" onClick={props.onTranscribe}>
        Transcribe
      </button>
    </div>
  );
}

function setUp(transcript?: AudioTranscript) {
  const { job, inputs, release } = heldTranscribeJob();
  const seek = vi.fn();
  const copyText = vi.fn(async () => {});
  render(
    <QueryClientProvider client={new QueryClient()}>
      <TranscriptPanel
        item={{ id: "item1" }}
        audio={voiceNote(4, transcript)}
        player={{ currentTime: 0, playing: false, durationSeconds: 4, seek }}
        View={View}
        job={job}
        copyText={copyText}
      />
    </QueryClientProvider>,
  );
  return { inputs, seek, copyText, release };
}

test("a done transcript shows its engine, copies its text, seeks by segment and asks again while it shows transcribing", async () => {
  const { inputs, seek, copyText, release } = setUp(done);
  expect(screen.getByText("OpenAI")).toBeTruthy();
  fireEvent.click(screen.getByText("Copy transcript"));
  expect(copyText).toHaveBeenCalledWith("Hello there");
  fireEvent.click(screen.getByText("Hello there"));
  expect(seek).toHaveBeenCalledWith(0.25);

  await act(async () => fireEvent.click(screen.getByText("Transcribe again")));
  expect(inputs).toEqual([{ itemId: "item1", requested: true, again: true }]);
  expect(document.querySelector("[data-transcript-panel]")!.getAttribute("data-status")).toBe("transcribing");
  expect(screen.queryByText("Transcribe again")).toBeNull();
  await release();
  expect(document.querySelector("[data-transcript-panel]")!.getAttribute("data-status")).toBe("done");
});

test("without a transcript the view's transcribe action asks for a requested run", async () => {
  const { inputs } = setUp();
  expect(screen.queryByText("Copy transcript")).toBeNull();
  await act(async () => fireEvent.click(screen.getByText("Transcribe")));
  expect(inputs).toEqual([{ itemId: "item1", requested: true, again: false }]);
});

test("a failed transcript hands its error to the view", () => {
  setUp({ status: "failed", text: "", segments: [], error: "OpenAI didn't accept your key. Check it in Settings › AI." });
  expect(screen.getByText("OpenAI didn't accept your key. Check it in Settings › AI.")).toBeTruthy();
  expect(document.querySelector("[data-view]")!.getAttribute("data-view")).toBe("failed");
});
