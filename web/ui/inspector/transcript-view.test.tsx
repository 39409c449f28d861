// @vitest-environment happy-dom
// The transcript tab as the inspector shows it: the transcript panel's engine bar over the
// inspector's view, whose rows seek the player and whose find steps through the matches.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, expect, test, vi } from "vitest";
import type { AudioTranscript, ItemContentOf } from "../../library/record/item-content";
import { TranscriptPanel } from "../../transcription/transcript-panel";
import { TranscriptView } from "./transcript-view";

afterEach(cleanup);

const transcript: AudioTranscript = {
  status: "done",
  text: "The cat sat. A cat ran. No dog. Cat again.",
  segments: [
    { start: 0, end: 4, text: "The cat sat. A cat ran." },
    { start: 4, end: 8, text: "No dog." },
    { start: 8, end: 12, text: "Cat again." },
  ],
  engine: "whisper",
};

const audio: ItemContentOf<"audio"> = {
  kind: "audio",
  origin: "file",
  name: "talk.mp3",
  extension: "mp3",
  mimeType: "audio/mpeg",
  size: "1 KB",
  durationSeconds: 16,
  waveform: [],
  url: "files/talk.mp3",
  transcript,
};

function show(time: number, playing: boolean) {
  const seek = vi.fn();
  render(
    <QueryClientProvider client={new QueryClient()}>
      <TranscriptPanel item={{ id: "a1" }} audio={audio} player={{ currentTime: time, playing, durationSeconds: 16, seek }} View={TranscriptView} copyText={async () => {}} />
    </QueryClientProvider>,
  );
  return seek;
}

test("one engine bar above the find field, and Play from seeks the shared player to the segment", () => {
  const seek = show(0, false);
  expect(screen.getAllByText("Whisper · on this computer")).toHaveLength(1);
  expect(screen.getAllByRole("button", { name: "Transcribe again" })).toHaveLength(1);
  fireEvent.click(screen.getByRole("button", { name: "Play from 0:08" }));
  expect(seek).toHaveBeenCalledWith(0.5);
  expect(document.querySelector("[data-heard]")).toBeNull();
});

test("while the recording plays the heard segment is marked", () => {
  show(5, true);
  expect(document.querySelector("[data-heard]")?.getAttribute("data-segment")).toBe("1");
});

test("find counts every case-insensitive match and Shift+Enter from the first wraps to the last", () => {
  show(0, false);
  const field = screen.getByRole("searchbox", { name: "Find in transcript" });
  fireEvent.change(field, { target: { value: "cat" } });
  expect(screen.getByText("1 of 3")).toBeTruthy();
  fireEvent.keyDown(field, { key: "Enter", shiftKey: true });
  expect(screen.getByText("3 of 3")).toBeTruthy();
  expect(document.querySelector("[data-current-match]")?.closest("[data-segment]")?.getAttribute("data-segment")).toBe("2");
  fireEvent.keyDown(field, { key: "Escape" });
  expect((field as HTMLInputElement).value).toBe("");
});
