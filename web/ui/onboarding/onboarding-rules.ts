// The onboarding flow's rules: its steps, the step indicator, the shown sync choice, iCloud's
// availability, the AI step's confirmation and the sync diagram's reach.
import type { AiProvider } from "../../enrichment/ai-key";
import type { SyncMethod } from "../../enrichment/first-cloud-sync";

export const ONBOARDING_STEPS = ["welcome", "library", "chrome", "ai", "ready"] as const;
export type OnboardingStep = (typeof ONBOARDING_STEPS)[number];
// The indicator counts the steps before the closing one.
export const COUNTED_STEPS = 4;

export function stepIndicatorLabel(index: number): string {
  return `Step ${Math.min(index + 1, COUNTED_STEPS)} of ${COUNTED_STEPS}`;
}

export type BarState = "current" | "done" | "later";
export function stepBars(index: number): BarState[] {
  return Array.from({ length: COUNTED_STEPS }, (_, i) => (i === index ? "current" : i < index ? "done" : "later"));
}

export type SyncChoice = SyncMethod;
export type AiChoice = "none" | AiProvider;

// What the sync list shows as picked.
export function shownSyncChoice(saved: SyncMethod, pickedOffHere: boolean, signingIn: boolean): SyncChoice | null {
  if (signingIn) return "google-drive";
  if (saved === "off") return pickedOffHere ? "off" : null;
  return saved;
}

export const ICLOUD_ONLY_ON_APPLE = "Only on Mac and iPhone";
export const ICLOUD_TURNED_OFF = "Turn on iCloud Drive in System Settings first";

// Why iCloud can't be picked, or null when it can.
export function icloudUnavailableReason(isMac: boolean, icloudFolder: string | null | undefined): string | null {
  if (!isMac) return ICLOUD_ONLY_ON_APPLE;
  if (icloudFolder === null) return ICLOUD_TURNED_OFF;
  return null;
}

// The AI key to store when the AI step is confirmed, or null for none.
export function aiKeyToStore(choice: AiChoice, typed: string): { provider: AiProvider; apiKey: string } | null {
  if (choice === "none") return null;
  const apiKey = typed.trim();
  return apiKey ? { provider: choice, apiKey } : null;
}

export function aiContinueDisabled(choice: AiChoice, typed: string): boolean {
  return choice !== "none" && typed.trim() === "";
}

export function libraryContinueDisabled(choice: SyncChoice | null, signingIn: boolean): boolean {
  return choice === null || signingIn;
}

// The sync diagram's devices: label, position, and the choices that reach them. "This Mac"
// reads "This computer" here, as the other devices' names are the platforms'.
export const SYNC_DEVICES = [
  { label: "This computer", x: 70, y: 86, reachedBy: ["off", "google-drive", "icloud"] },
  { label: "iPhone", x: 350, y: 86, reachedBy: ["google-drive", "icloud"] },
  { label: "Windows PC", x: 70, y: 334, reachedBy: ["google-drive"] },
  { label: "Android", x: 350, y: 334, reachedBy: ["google-drive"] },
] as const;

export function deviceReached(device: (typeof SYNC_DEVICES)[number], choice: SyncChoice | null): boolean {
  return choice !== null && (device.reachedBy as readonly string[]).includes(choice);
}

// A user's connection to the browser extension: any recorded check-in, 0 included.
export function extensionConnected(lastSeenAt: number | null | undefined): boolean {
  return lastSeenAt !== null && lastSeenAt !== undefined;
}
