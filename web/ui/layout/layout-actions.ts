// What the main window does for the tray's actions, the capture heads-up display's actions and
// the settings window's changes, and the panel calls they lead to. The window shell and the
// layout's state come in through `LayoutActionHost`, so the tables run against a fake shell.
import { WindowLabels } from "../../pages/window-labels";
import { SYNC_STATUS_EVENT } from "../../sync/sync-status";
import { DEFAULT_PATH, isLibraryPath, pathOfItem, viewOfPath } from "./view-paths";

// The window shell's calls that the actions make.
export interface LayoutShell {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  emitTo(label: string, event: string, payload?: unknown): Promise<void>;
}

export const QUICK_CAPTURE_KINDS = ["note", "link", "code", "checklist", "media", "quote"] as const;
export type QuickCaptureKind = (typeof QUICK_CAPTURE_KINDS)[number];
export type CaptureMenuPick = QuickCaptureKind | "voiceNote";

// What the outlet hands the views: the capture menu's state.
export interface CaptureMenuState {
  open: boolean;
  onOpenChange(open: boolean): void;
  onPick(pick: CaptureMenuPick): void;
}

// The capture flow's part in the heads-up display's actions.
export interface CaptureFlowActions {
  apply(option: unknown): void;
  remove(target: unknown): void;
  dismiss(sessionId: string): void;
  currentCapture(): { sessionId: string; itemIds: readonly string[] } | null;
}

// The settings window's changes that need the main window; each as its service comes.
export interface SettingsChangeActions {
  reloadLibraryAi?(): void;
  rereadSyncMethod?(): void;
  syncNow?(): void;
  syncStatus?(): unknown;
}

export interface LayoutActionHost {
  shell: LayoutShell;
  path(): string;
  navigate(path: string, options?: { replace?: boolean }): void;
  openSearch(): void;
  openCaptureMenu(): void;
  capture?: CaptureFlowActions | null;
  settings?: SettingsChangeActions | null;
}

function reportFailure(what: string) {
  return (error: unknown) => console.error(`❌ ${what}`, error);
}

// Show, unminimise, set the focus: the same three steps wherever the main window comes forward.
export async function bringMainWindowForward(shell: LayoutShell): Promise<void> {
  await shell.invoke("shell:window.show", {});
  await shell.invoke("shell:window.unminimize", {});
  await shell.invoke("shell:window.set_focus", {});
}

export function openQuickCapture(shell: LayoutShell, kind: QuickCaptureKind): Promise<void> {
  return shell.emitTo(WindowLabels.quickCapture, WindowLabels.quickCaptureOpen, { kind }).catch(reportFailure("Quick capture couldn't be opened."));
}

export async function startVoiceNote(shell: LayoutShell): Promise<void> {
  try {
    await shell.emitTo(WindowLabels.voiceRecorder, WindowLabels.voiceRecorderStart);
    await shell.invoke("show_voice_recorder", {});
  } catch (error) {
    reportFailure("The voice recorder couldn't be started.")(error);
  }
}

export function openSettingsWindow(shell: LayoutShell, section: string | null = null): Promise<void> {
  return shell
    .invoke("open_settings_window", { section })
    .then(() => undefined, reportFailure("The settings window couldn't be opened."));
}

// Whether the path is a library view that can show the inspector: not the import page, not the
// "collections" view.
export function isInspectorPath(path: string): boolean {
  return isLibraryPath(path) && viewOfPath(path) !== "collections";
}

// New item: from a place without the capture menu's views, go to "all" first; then open the menu.
export function newItem(host: LayoutActionHost): void {
  const path = host.path();
  if (!isInspectorPath(path) || viewOfPath(path) === "x-bookmarks") host.navigate(DEFAULT_PATH);
  host.openCaptureMenu();
}

export function pickCapture(host: LayoutActionHost, pick: CaptureMenuPick): Promise<void> {
  return pick === "voiceNote" ? startVoiceNote(host.shell) : openQuickCapture(host.shell, pick);
}

export function handleTrayAction(host: LayoutActionHost, action: string): void {
  if (action === "new-capture") return newItem(host);
  if ((QUICK_CAPTURE_KINDS as readonly string[]).includes(action)) {
    void openQuickCapture(host.shell, action as QuickCaptureKind);
    return;
  }
  switch (action) {
    case "voice-note":
      void startVoiceNote(host.shell);
      return;
    case "search":
      host.navigate(DEFAULT_PATH);
      host.openSearch();
      return;
    case "settings":
      void openSettingsWindow(host.shell);
      return;
    case "open":
      // The native side has shown the window already.
      return;
  }
}

export interface HudAction {
  type: string;
  option?: unknown;
  target?: unknown;
  sessionId?: string;
}

export async function handleHudAction(host: LayoutActionHost, action: HudAction): Promise<void> {
  const capture = host.capture;
  if (!capture) return;
  switch (action.type) {
    case "apply":
      capture.apply(action.option);
      return;
    case "remove":
      capture.remove(action.target);
      return;
    case "dismiss":
      if (typeof action.sessionId === "string") capture.dismiss(action.sessionId);
      return;
    case "open": {
      const current = capture.currentCapture();
      if (!current) return;
      capture.dismiss(current.sessionId);
      const first = current.itemIds[0];
      if (first === undefined) return;
      await bringMainWindowForward(host.shell).catch(reportFailure("The main window couldn't be brought forward."));
      const path = host.path();
      host.navigate(pathOfItem(isLibraryPath(path) ? viewOfPath(path) : "all", first));
      return;
    }
  }
}

export async function handleSettingsChange(host: LayoutActionHost, change: { type?: unknown }): Promise<void> {
  const settings = host.settings;
  switch (change?.type) {
    case "library-ai":
      settings?.reloadLibraryAi?.();
      return;
    case "sync-method":
      settings?.rereadSyncMethod?.();
      return;
    case "sync-now":
      settings?.syncNow?.();
      return;
    case "import-x-bookmarks":
      host.navigate("/imports");
      await bringMainWindowForward(host.shell).catch(reportFailure("The main window couldn't be brought forward."));
      return;
    case "ready":
      if (settings?.syncStatus) {
        await host.shell.emitTo("settings", SYNC_STATUS_EVENT, settings.syncStatus()).catch(reportFailure("The sync status couldn't be sent."));
      }
      return;
  }
}
