import { expect, test } from "vitest";
import {
  aiContinueDisabled,
  aiKeyToStore,
  deviceReached,
  extensionConnected,
  ICLOUD_ONLY_ON_APPLE,
  ICLOUD_TURNED_OFF,
  icloudUnavailableReason,
  shownSyncChoice,
  stepBars,
  stepIndicatorLabel,
  SYNC_DEVICES,
} from "./onboarding-rules";

test.each([
  [0, "Step 1 of 4"],
  [3, "Step 4 of 4"],
  [4, "Step 4 of 4"],
])("step %i reads %s", (index, label) => {
  expect(stepIndicatorLabel(index)).toBe(label);
});

test("the closing step shows all four bars as done", () => {
  expect(stepBars(4)).toEqual(["done", "done", "done", "done"]);
  expect(stepBars(1)).toEqual(["done", "current", "later", "later"]);
});

test.each([
  ["off", false, false, null],
  ["off", true, false, "off"],
  ["icloud", false, false, "icloud"],
  ["google-drive", false, false, "google-drive"],
  ["off", true, true, "google-drive"],
  ["icloud", false, true, "google-drive"],
] as const)("saved %s, picked off here %s, signing in %s shows %s", (saved, pickedOff, signingIn, shown) => {
  expect(shownSyncChoice(saved, pickedOff, signingIn)).toBe(shown);
});

test.each([
  [false, "/some/folder", ICLOUD_ONLY_ON_APPLE],
  [true, null, ICLOUD_TURNED_OFF],
  [true, "/Users/me/Library/Mobile Documents", null],
  [true, undefined, null],
])("iCloud on a Mac %s with folder %s: %s", (isMac, folder, reason) => {
  expect(icloudUnavailableReason(isMac, folder)).toBe(reason);
});

test.each([
  ["none", "sk-1", null, false],
  ["openai", "   ", null, true],
  ["openai", "  sk-proj-1 ", { provider: "openai", apiKey: "sk-proj-1" }, false],
  ["openrouter", "sk-or-v1-2", { provider: "openrouter", apiKey: "sk-or-v1-2" }, false],
] as const)("AI %s with %j stores %j", (choice, typed, stored, disabled) => {
  expect(aiKeyToStore(choice, typed)).toEqual(stored);
  expect(aiContinueDisabled(choice, typed)).toBe(disabled);
});

test.each([
  ["off", ["This computer"]],
  ["icloud", ["This computer", "iPhone"]],
  ["google-drive", ["This computer", "iPhone", "Windows PC", "Android"]],
  [null, []],
] as const)("%s reaches %j", (choice, reached) => {
  expect(SYNC_DEVICES.filter((d) => deviceReached(d, choice)).map((d) => d.label)).toEqual(reached);
});

test.each([
  [0, true],
  [1765870000000, true],
  [null, false],
])("a check-in at %s counts as connected: %s", (lastSeenAt, connected) => {
  expect(extensionConnected(lastSeenAt)).toBe(connected);
});
