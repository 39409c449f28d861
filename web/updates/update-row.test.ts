import { expect, test } from "vitest";
import { UPDATE_PROBLEM_TEXT, updateProblem, type UpdateStage } from "./app-update";
import { updateRow } from "./update-row";

test.each<[UpdateStage, string | null, string, string, string]>([
  ["current", "1.0.8", "Quarn 1.0.8", "Up to date", "Check for updates"],
  ["current", null, "Quarn", "Up to date", "Check for updates"],
  ["checking", "1.0.8", "Quarn 1.0.8", "Checking for updates…", "spinner"],
  ["downloading", "1.0.8", "Downloading update", "1.0.8 → 1.0.9", "spinner"],
  ["ready", "1.0.8", "Update available", "1.0.8 → 1.0.9", "Update now"],
  ["ready", null, "Update available", "→ 1.0.9", "Update now"],
  ["installing", "1.0.8", "Installing update", "1.0.8 → 1.0.9", "spinner"],
  ["failed", "1.0.8", "Quarn 1.0.8", UPDATE_PROBLEM_TEXT, "Try again"],
])("%s with the running version %s", (stage, running, title, detail, control) => {
  expect(updateRow(stage, running, "1.0.9", updateProblem(stage))).toEqual({ title, detail, control });
});
