// A voice note recorded in the real application from WebKit's stand-in microphone: the pill
// started from the tray, paused and finished, the recording handed to the main window and saved
// as a voice-note item, and the transcription tried on it.
import { execFileSync } from "node:child_process";
import { copyFileSync, existsSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, expect, test } from "vitest";
import { ipcFromPage, pageLoaded, type RunningApp, startApp, waitFor, windowShowing } from "./app";
import { libraryReady, savedItems } from "./library-pages";
import { artifacts, screenshot as screenshotOf } from "./screens";

let app: RunningApp;
let mainHandle: string;

const script = <T>(body: string, ...args: unknown[]): Promise<T> => app.driver.executeScript(body, ...args) as Promise<T>;

const ipc = (command: string, body: unknown) => ipcFromPage(app, command, body);
const screenshot = (name: string) => screenshotOf(app, name);
const handleOf = (page: string) => windowShowing(app, page);

const recorderState = () => script<string | null>(`return document.querySelector("section[aria-label='Voice recorder']")?.dataset.recorderState ?? null`);
const elapsed = () => script<string>(`return document.querySelector("[data-elapsed]")?.textContent ?? ""`);
// The shown time in whole seconds ("m:ss").
const elapsedSeconds = async () => {
  const [m, s] = (await elapsed()).split(":").map(Number);
  return m * 60 + s;
};
const click = (label: string) => script(`document.querySelector("section[aria-label='Voice recorder'] button[aria-label='${label}']").click()`);

const audioItems = () => savedItems(app).filter(({ record }) => record.content?.kind === "audio");

beforeAll(async () => {
  process.env.QUARN_PROBE_URL = "http://127.0.0.1:9/probe";
  process.env.QUARN_MOCK_CAPTURE_DEVICES = "1";
  // No speech model is installed: the transcription is tried and fails with its sentence.
  process.env.QUARN_RESOURCE_DIR = mkdtempSync(join(tmpdir(), "quarn-no-model-"));
  app = await startApp();
  await pageLoaded(app);
  mainHandle = await app.driver.getWindowHandle();
  await libraryReady(app);
}, 120000);

afterAll(async () => {
  delete process.env.QUARN_PROBE_URL;
  delete process.env.QUARN_MOCK_CAPTURE_DEVICES;
  delete process.env.QUARN_RESOURCE_DIR;
  await app?.stop();
});

test("the web view records the first container the recorder asks for", async () => {
  await app.driver.switchTo().window(await handleOf("voice-recorder"));
  const support = await script<Record<string, boolean> | null>(`
    if (typeof MediaRecorder === "undefined") return null;
    const types = ["audio/mp4;codecs=mp4a.40.2", "audio/mp4", "audio/webm"];
    return Object.fromEntries(types.map((t) => [t, MediaRecorder.isTypeSupported(t)]));`);
  console.info("Recorder support:", support);
  expect(support).not.toBeNull();
  expect(Object.values(support!)).toContain(true);
});

test("a voice note recorded from the tray, paused and finished becomes an audio item of the recorded time with a transcript attempt", async () => {
  await app.driver.switchTo().window(mainHandle);
  await ipc("shell:event.emit_to", { target: "main", event: "tray://action", payload: "voice-note" });
  await app.driver.switchTo().window(await handleOf("voice-recorder"));
  await waitFor(async () => (await recorderState()) === "recording", "the recording to start", 15000);
  const startedAt = Date.now();
  await waitFor(async () => (await elapsedSeconds()) >= 2, "two seconds of recording", 10000);
  await screenshot("voice-recorder-recording.png");

  await click("Pause");
  expect(await recorderState()).toBe("paused");
  const paused = await elapsed();
  // A pause longer than what is recorded, which the file must leave out.
  const pausedAt = Date.now();
  await waitFor(async () => Date.now() - pausedAt >= 4000, "four seconds of pause", 10000);
  expect(await elapsed()).toBe(paused);
  await screenshot("voice-recorder-paused.png");
  await click("Resume");
  await waitFor(async () => (await elapsedSeconds()) > Number(paused.split(":")[1]), "another second", 10000);

  // A start while recording changes nothing.
  await app.driver.switchTo().window(mainHandle);
  await ipc("shell:event.emit_to", { target: "voice-recorder", event: "voice-recorder://start", payload: null });
  await app.driver.switchTo().window(await handleOf("voice-recorder"));
  expect(await recorderState()).toBe("recording");

  await click("Done");
  const wall = (Date.now() - startedAt) / 1000;
  await waitFor(async () => (await recorderState()) === "ready", "the hand-over", 15000);
  // The pill's last time is the whole recorded time.
  const recorded = await elapsedSeconds();
  await waitFor(async () => audioItems().length === 1, "the voice-note item", 30000);
  const [{ id, record }] = audioItems();
  expect(record.title).toBe("Voice note");
  expect(record.content).toMatchObject({ kind: "audio", origin: "recording", name: "Voice note" });
  expect(["m4a", "webm"]).toContain(record.content.extension);
  const file = join(app.home, "Quarn/items", id, record.content.url);
  expect(existsSync(file)).toBe(true);
  copyFileSync(file, join(artifacts, `voice-note-recorded.${record.content.extension}`));

  // The recording is real audio as long as the pill's time, without the pause; the item says so.
  const probe = JSON.parse(
    execFileSync("ffprobe", ["-v", "error", "-show_entries", "stream=codec_type,codec_name:format=duration", "-of", "json", file], { encoding: "utf8" }),
  );
  expect(probe.streams.map((s: { codec_type: string }) => s.codec_type)).toContain("audio");
  const seconds = Number(probe.format.duration);
  console.info("Recorded:", record.content.mimeType, probe.streams, { seconds, shown: recorded, wall });
  // The pill shows whole seconds; each take loses a moment while its recorder starts.
  expect(seconds).toBeGreaterThan(recorded - 1);
  expect(seconds).toBeLessThan(recorded + 1);
  expect(wall - seconds).toBeGreaterThan(3);
  expect(record.content.durationSeconds).toBeCloseTo(seconds, 0);

  // The job tried it on the device; without a model it stores the failure for a retry by hand.
  await waitFor(async () => audioItems()[0]?.record.content.transcript !== undefined, "the transcription attempt", 60000);
  expect(audioItems()[0].record.content.transcript).toEqual({
    status: "failed",
    text: "",
    segments: [],
    error: "Quarn's transcription model couldn't be loaded. Reinstall Quarn.",
  });
}, 180000);

test("Escape cancels a recording and nothing is saved", async () => {
  const before = audioItems().length;
  await app.driver.switchTo().window(mainHandle);
  await ipc("shell:event.emit_to", { target: "main", event: "tray://action", payload: "voice-note" });
  await app.driver.switchTo().window(await handleOf("voice-recorder"));
  await waitFor(async () => (await recorderState()) === "recording", "the recording to start", 15000);
  await script(`window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", cancelable: true }))`);
  await waitFor(async () => (await recorderState()) === "ready", "the cancel", 5000);
  expect(await elapsed()).toBe("0:00");
  await new Promise((resolve) => setTimeout(resolve, 1000));
  expect(audioItems().length).toBe(before);
});
