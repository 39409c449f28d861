// The settings window's update row, from the updater's stage: title, detail, control.
import type { UpdateStage } from "./app-update";

export type UpdateRowControl = "spinner" | "Update now" | "Try again" | "Check for updates";

export interface UpdateRow {
  title: string;
  detail: string;
  control: UpdateRowControl;
}

const CHANGE_TITLES: Partial<Record<UpdateStage, string>> = {
  downloading: "Downloading update",
  ready: "Update available",
  installing: "Installing update",
};

export function updateRow(stage: UpdateStage, runningVersion: string | null, newVersion: string | null, problem: string | null): UpdateRow {
  const changing = CHANGE_TITLES[stage];
  const title = changing ?? (runningVersion ? `Quarn ${runningVersion}` : "Quarn");
  let detail: string;
  if (changing) detail = runningVersion ? `${runningVersion} → ${newVersion ?? ""}` : `→ ${newVersion ?? ""}`;
  else if (problem) detail = problem;
  else if (stage === "checking") detail = "Checking for updates…";
  else detail = "Up to date";
  let control: UpdateRowControl;
  if (stage === "checking" || stage === "downloading" || stage === "installing") control = "spinner";
  else if (stage === "ready") control = "Update now";
  else if (stage === "failed") control = "Try again";
  else control = "Check for updates";
  return { title, detail, control };
}
