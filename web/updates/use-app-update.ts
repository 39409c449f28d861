// `useAppUpdate`: one updater per window that uses it; with `watch` it looks at mount, every
// hour and on focus after five minutes.
import { useEffect, useState, useSyncExternalStore } from "react";
import { AppUpdate, updateProblem, type AppUpdateOptions, type UpdateStage } from "./app-update";

export interface AppUpdateView {
  stage: UpdateStage;
  newVersion: string | null;
  problem: string | null;
  lookForUpdate(): Promise<void>;
  installUpdate(): Promise<void>;
}

let pageUpdate: AppUpdate | null = null;

// The window's own updater, made on first use.
export function pageAppUpdate(options?: AppUpdateOptions): AppUpdate {
  pageUpdate ??= new AppUpdate(options);
  return pageUpdate;
}

// Tests start each case with a fresh page updater.
export function resetPageAppUpdate(next: AppUpdate | null = null): void {
  pageUpdate = next;
}

export function useAppUpdate({ watch }: { watch: boolean }): AppUpdateView {
  const [update] = useState(() => pageAppUpdate());
  const state = useSyncExternalStore(update.subscribe, update.snapshot, update.snapshot);
  useEffect(() => {
    if (!watch) return;
    return update.watch(window);
  }, [update, watch]);
  return {
    stage: state.stage,
    newVersion: state.newVersion,
    problem: updateProblem(state.stage, state.noServer),
    lookForUpdate: update.lookForUpdate,
    installUpdate: update.installUpdate,
  };
}
