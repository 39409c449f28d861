// The window events between the settings window and the main window.
import { emitTo, invoke, listen, type UnlistenFn } from "../../pages/shell";
import { WindowLabels } from "../../pages/window-labels";
import { SYNC_STATUS_EVENT } from "../../sync/sync-status";

export const SETTINGS_CHANGE_EVENT = "settings://change";
export const SETTINGS_SECTION_EVENT = "settings://section";
export const SETTINGS_WINDOW_LABEL = "settings";

export type SettingsChangeType = "library-ai" | "sync-method" | "sync-now" | "import-x-bookmarks" | "ready";

export interface SettingsChange {
  type: SettingsChangeType;
}

export function openSettingsWindow(section: string | null = null): Promise<void> {
  return invoke("open_settings_window", { section }).then(() => undefined);
}

export function sendSettingsChange(change: SettingsChange): Promise<void> {
  return emitTo(WindowLabels.main, SETTINGS_CHANGE_EVENT, change);
}

export function onSettingsChange(handler: (change: SettingsChange) => void): Promise<UnlistenFn> {
  return listen<SettingsChange>(SETTINGS_CHANGE_EVENT, (event) => handler(event.payload));
}

export function sendSyncStatus(status: unknown): Promise<void> {
  return emitTo(SETTINGS_WINDOW_LABEL, SYNC_STATUS_EVENT, status);
}

export function onSyncStatus<T = unknown>(handler: (status: T) => void): Promise<UnlistenFn> {
  return listen<T>(SYNC_STATUS_EVENT, (event) => handler(event.payload));
}

export function onSettingsSection(handler: (section: unknown) => void): Promise<UnlistenFn> {
  return listen<unknown>(SETTINGS_SECTION_EVENT, (event) => handler(event.payload));
}
