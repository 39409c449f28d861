import { afterEach, expect, test, vi } from "vitest";
import { setShellTransport } from "../shell";
import { setNotificationAccess } from "../services/reminder-notifications";
import { prepareForTimerStart, primeSound } from "./timer-start";

function recordingSound(playing: boolean) {
  const steps: string[] = [];
  const sound = {
    muted: false,
    currentTime: 4,
    play: vi.fn(async () => {
      steps.push(`play muted=${sound.muted}`);
      if (!playing) throw new DOMException("not allowed", "NotAllowedError");
    }),
    pause: vi.fn(() => void steps.push("pause")),
  };
  return { sound, steps };
}

afterEach(() => {
  setNotificationAccess(null);
  setShellTransport({ kind: "ipc" });
});

test("priming plays muted, then pauses, rewinds and unmutes", async () => {
  const { sound, steps } = recordingSound(true);
  await primeSound(sound);
  expect(steps).toEqual(["play muted=true", "pause"]);
  expect(sound.currentTime).toBe(0);
  expect(sound.muted).toBe(false);
});

test("a sound that cannot play is only unmuted", async () => {
  const { sound, steps } = recordingSound(false);
  await primeSound(sound);
  expect(steps).toEqual(["play muted=true"]);
  expect(sound.currentTime).toBe(4);
  expect(sound.muted).toBe(false);
});

test("a timer start also asks for notification permission when it is not granted", async () => {
  setShellTransport({ kind: "test-host", url: "http://127.0.0.1:9" });
  const requestPermission = vi.fn(async () => "granted" as NotificationPermission);
  setNotificationAccess({
    pagePermission: () => "default",
    isPermissionGranted: async () => false,
    requestPermission,
    show: async () => 1,
  });
  await prepareForTimerStart(recordingSound(true).sound);
  expect(requestPermission).toHaveBeenCalledOnce();
});
