import { expect, test } from "vitest";
import { waveformOf } from "./waveform";

test("silence gives 120 zeros", () => {
  expect(waveformOf([new Float32Array(8000)], 8000)).toEqual(new Array(120).fill(0));
});

test("an empty buffer gives 120 zeros", () => {
  expect(waveformOf([new Float32Array(0)], 0)).toEqual(new Array(120).fill(0));
});

test("the loudest span is 1 and the others are scaled to it, over all channels", () => {
  const length = 240;
  const left = new Float32Array(length).fill(0.25);
  const right = new Float32Array(length).fill(0.25);
  left.fill(1, 0, 2);
  right.fill(1, 0, 2);
  const waveform = waveformOf([left, right], length);
  expect(waveform).toHaveLength(120);
  expect(waveform[0]).toBe(1);
  expect(waveform[1]).toBe(0.25);
});

test("a span shorter than one sample is 0", () => {
  const waveform = waveformOf([new Float32Array([0.5, 0.5])], 2);
  expect(waveform.filter((v) => v === 1)).toHaveLength(2);
  expect(waveform.filter((v) => v === 0)).toHaveLength(118);
});
