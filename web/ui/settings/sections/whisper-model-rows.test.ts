import { describe, expect, test } from "vitest";
import {
  downloadPercent,
  engineOptions,
  languageOptions,
  modelRowDetail,
  whisperModelRows,
  type WhisperModelStatus,
} from "./whisper-model-rows";

const list: WhisperModelStatus[] = [
  { name: "small", bytes: 190085487, downloaded: false },
  { name: "large-v3-turbo", bytes: 574041195, downloaded: true },
  { name: "large-v3", bytes: 1081140203, downloaded: false },
];

describe("whisperModelRows", () => {
  test.each([
    ["nothing going on", null, null, null, ["downloaded", "missing", "downloaded", "missing"]],
    ["a progress event names the model", { name: "small", receivedBytes: 5, totalBytes: 190085487, finished: false }, null, null, ["downloaded", "downloading", "downloaded", "missing"]],
    ["a pending call without progress", null, "large-v3", null, ["downloaded", "missing", "downloaded", "downloading"]],
    ["progress wins over the pending call", { name: "small", receivedBytes: 1, totalBytes: 1, finished: false }, "large-v3", null, ["downloaded", "downloading", "downloaded", "missing"]],
    ["a failed download", null, null, { name: "large-v3", problem: "The model couldn't be downloaded." }, ["downloaded", "missing", "downloaded", "failed"]],
    ["a stopped download is missing again", null, null, { name: "small", problem: "Download stopped." }, ["downloaded", "missing", "downloaded", "missing"]],
    ["a failure of a model that is on disk now", null, null, { name: "large-v3-turbo", problem: "x" }, ["downloaded", "missing", "downloaded", "missing"]],
  ] as const)("%s", (_case, progress, pending, failure, states) => {
    const rows = whisperModelRows(list, progress, pending, failure);
    expect(rows.map((row) => row.name)).toEqual(["base", "small", "large-v3-turbo", "large-v3"]);
    expect(rows.map((row) => row.state)).toEqual(states);
    expect(rows[0]).toEqual({ name: "base", state: "downloaded", bytes: 0 });
  });

  test("the downloading row carries the bytes received so far, 0 before the first event", () => {
    expect(whisperModelRows(list, null, "small", null)[1]).toEqual({ name: "small", state: "downloading", bytes: 190085487, receivedBytes: 0 });
    const progress = { name: "small", receivedBytes: 1234, totalBytes: 190085487, finished: false };
    expect(whisperModelRows(list, progress, null, null)[1]).toMatchObject({ receivedBytes: 1234 });
  });
});

test.each([
  [95042743, 190085487, 49],
  [190085487, 190085487, 100],
  [0, 190085487, 0],
  [1, 0, 0],
])("%i of %i bytes is %i %%", (received, bytes, percent) => {
  expect(downloadPercent(received, bytes)).toBe(percent);
});

test.each([
  [{ name: "base", state: "downloaded", bytes: 0 }, "Built in, quick, for clear speech"],
  [{ name: "small", state: "missing", bytes: 190085487 }, "Better with accents and noise · 190.09 MB"],
  [{ name: "large-v3", state: "downloaded", bytes: 1081140203 }, "The most accurate, and slowest · 1.08 GB"],
  [{ name: "small", state: "downloading", bytes: 190085487, receivedBytes: 95042743 }, "Downloading… 49%"],
  [{ name: "small", state: "failed", bytes: 190085487, problem: "The model arrived damaged. Try again." }, "The model arrived damaged. Try again."],
] as const)("detail of %o", (row, detail) => {
  expect(modelRowDetail(row)).toBe(detail);
});

test("without an OpenAI key the OpenAI engine is offered disabled", () => {
  expect(engineOptions(false)).toEqual([
    { value: "whisper", label: "On this computer", disabled: false },
    { value: "openai", label: "OpenAI (add a key under AI)", disabled: true },
    { value: "off", label: "Off", disabled: false },
  ]);
  expect(engineOptions(true)[1]).toEqual({ value: "openai", label: "OpenAI", disabled: false });
});

describe("languageOptions", () => {
  test("Automatic, then the seventeen languages named and sorted in the locale", () => {
    const english = languageOptions("en");
    expect(english[0]).toEqual({ value: "auto", label: "Automatic" });
    expect(english).toHaveLength(18);
    expect(english.slice(1, 4)).toEqual([
      { value: "ar", label: "Arabic" },
      { value: "zh", label: "Chinese" },
      { value: "nl", label: "Dutch" },
    ]);
    expect(english.at(-1)).toEqual({ value: "uk", label: "Ukrainian" });
  });

  test("a locale that is not a language tag, such as the POSIX C locale, gives the default locale's names", () => {
    const options = languageOptions("C");
    expect(options).toHaveLength(18);
    expect(options.map((option) => option.label)).toEqual(languageOptions(undefined).map((option) => option.label));
  });

  test("German names sort with the German collation", () => {
    const labels = languageOptions("de").slice(1).map((option) => option.label);
    expect(labels.slice(0, 3)).toEqual(["Arabisch", "Chinesisch", "Deutsch"]);
    // "Schwedisch" before "Spanisch", "Türkisch" after "Russisch".
    expect(labels.indexOf("Schwedisch")).toBeLessThan(labels.indexOf("Spanisch"));
    expect(labels).toEqual([...labels].sort(new Intl.Collator("de").compare));
  });
});
