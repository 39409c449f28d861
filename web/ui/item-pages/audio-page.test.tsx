// @vitest-environment happy-dom
// The audio page's transcript: the lines around the heard segment, and the state with the button
// that asks the transcription job for a run now, showing the run while it goes on.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, expect, test } from "vitest";
import type { AudioTranscript } from "../../library/record/item-content";
import { heldTranscribeJob, voiceNote } from "../../test/transcribe-job";
import { AudioPage } from "./audio-page";

afterEach(cleanup);

function setUp(transcript?: AudioTranscript) {
  const { job, inputs, release } = heldTranscribeJob();
  render(
    <QueryClientProvider client={new QueryClient()}>
      <AudioPage item={{ id: "a1", title: "Voice note" }} content={voiceNote(30, transcript)} job={job} />
    </QueryClientProvider>,
  );
  return { inputs, release };
}

const state = () => document.querySelector("[data-transcript-state]")?.getAttribute("data-transcript-state");

test("without a transcript Transcribe asks for a run now and the page shows it transcribing until it ends", async () => {
  const { inputs, release } = setUp();
  expect(screen.getByText("No transcript yet")).toBeTruthy();
  await act(async () => fireEvent.click(screen.getByRole("button", { name: "Transcribe" })));
  expect(inputs).toEqual([{ itemId: "a1", requested: true, again: false }]);
  expect(state()).toBe("transcribing");
  expect(screen.getByRole("status").textContent).toBe("Transcribing on this computer…");
  expect(screen.queryByRole("button", { name: "Transcribe" })).toBeNull();
  await release();
  expect(state()).toBe("none");
});

test.each<[string, AudioTranscript, string]>([
  ["its stored error", { status: "failed", text: "", segments: [], error: "Quarn's transcription model couldn't be loaded. Reinstall Quarn." }, "Quarn's transcription model couldn't be loaded. Reinstall Quarn."],
  ["the page's own sentence", { status: "failed", text: "", segments: [] }, "Couldn’t transcribe this audio."],
])("a failed transcript shows %s and Try again asks again", async (_case, transcript, sentence) => {
  const { inputs } = setUp(transcript);
  expect(screen.getByText(sentence)).toBeTruthy();
  await act(async () => fireEvent.click(screen.getByRole("button", { name: "Try again" })));
  expect(inputs).toEqual([{ itemId: "a1", requested: true, again: false }]);
  expect(state()).toBe("transcribing");
});

test("a done transcript shows the first segment with the next, and a line seeks the recording to its start", () => {
  setUp({
    status: "done",
    text: "One. Two. Three.",
    segments: [
      { start: 0, end: 4, text: "One." },
      { start: 4, end: 9, text: "Two." },
      { start: 9, end: 14, text: "Three." },
    ],
    engine: "whisper",
  });
  const lines = () => [...document.querySelectorAll("[data-transcript-line]")].map((line) => [line.textContent, line.hasAttribute("data-heard")]);
  expect(lines()).toEqual([
    ["One.", true],
    ["Two.", false],
  ]);
  fireEvent.click(screen.getByText("Two."));
  expect(document.querySelector("audio")!.currentTime).toBe(4);
  expect(state()).toBeUndefined();
});
