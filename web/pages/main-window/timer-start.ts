// What the main window does whenever a kitchen timer starts: the bell is primed so that it
// can ring later without a user gesture, and notification permission is asked for.
import { askNotificationPermission } from "../services/reminder-notifications";

export const KITCHEN_BELL_URL = "/sounds/timer-ringing.wav";

type Playable = Pick<HTMLAudioElement, "muted" | "play" | "pause" | "currentTime">;

let bell: Playable | undefined;

export function kitchenBell(): Playable | undefined {
  if (!bell && typeof Audio !== "undefined") bell = new Audio(KITCHEN_BELL_URL);
  return bell;
}

export async function primeSound(sound: Playable): Promise<void> {
  sound.muted = true;
  try {
    await sound.play();
    sound.pause();
    sound.currentTime = 0;
  } catch {
    // Not playable yet: it stays unprimed.
  }
  sound.muted = false;
}

export function prepareForTimerStart(sound: Playable | undefined = kitchenBell()): Promise<void> {
  const primed = sound ? primeSound(sound) : Promise.resolve();
  const asked = askNotificationPermission().catch((error: unknown) =>
    console.error("❌ Notification permission couldn't be asked for.", error),
  );
  return Promise.all([primed, asked]).then(() => undefined);
}
