// What the main window and the capture panels send each other: drafts, snapshots and actions.
import { emitTo, listen, type UnlistenFn } from "../pages/shell";
import { WindowLabels } from "../pages/window-labels";
import type { StagedFileRef } from "./staged-files";

export const QUICK_CAPTURE_KINDS = ["note", "link", "quote", "code", "checklist", "media"] as const;
export type QuickCaptureKind = (typeof QUICK_CAPTURE_KINDS)[number];

export interface ChecklistEntryDraft {
  text: string;
  checked: boolean;
}

export type QuickCaptureDraft =
  | { kind: "note"; text: string }
  | { kind: "link"; url: string }
  | { kind: "quote"; text: string; by: string }
  | { kind: "code"; filename: string; code: string; theme?: string }
  | { kind: "checklist"; title: string; entries: ChecklistEntryDraft[] }
  | { kind: "media"; files: StagedFileRef[] };

/** A draft as the form holds it: media as browser files. */
export type FormDraft = Exclude<QuickCaptureDraft, { kind: "media" }> | { kind: "media"; files: File[] };

export type OrganizerTarget = { kind: "collection"; id: string; name: string } | { kind: "tag"; name: string };

export type OrganizerOption =
  | { type: "collection"; id: string; name: string; count?: number }
  | { type: "tag"; name: string; count?: number }
  | { type: "create-collection"; name: string }
  | { type: "create-tag"; name: string };

export type SessionState = "working" | "saved" | "failed";

export interface HudSession {
  id: string;
  state: SessionState;
  title: string;
  detail?: string;
  applied: OrganizerTarget[];
}

export interface CaptureHudSnapshot {
  session: HudSession | null;
  pending: number;
  collections: { id: string; name: string; count?: number }[];
  tags: { name: string; count: number }[];
}

export const EMPTY_SNAPSHOT: CaptureHudSnapshot = { session: null, pending: 0, collections: [], tags: [] };

export type PanelAction =
  | { type: "ready" }
  | { type: "dismiss"; sessionId: string }
  | { type: "open" }
  | { type: "apply"; option: OrganizerOption }
  | { type: "remove"; target: OrganizerTarget };

/** The link rule: one http(s) address without white space whose host has a dot. */
export function isSavableLink(text: string): boolean {
  const trimmed = text.trim();
  if (trimmed === "" || /\s/.test(trimmed)) return false;
  let url: URL;
  try {
    url = new URL(trimmed);
  } catch {
    return false;
  }
  return (url.protocol === "http:" || url.protocol === "https:") && url.hostname.includes(".");
}

/** The draft as it is sent: trimmed where the kind trims, blank checklist entries left out. */
export function normaliseDraft<D extends FormDraft>(draft: D): D {
  switch (draft.kind) {
    case "link":
      return { kind: "link", url: draft.url.trim() } as D;
    case "quote":
      return { kind: "quote", text: draft.text.trim(), by: draft.by.trim() } as D;
    case "checklist":
      return {
        kind: "checklist",
        title: draft.title.trim(),
        entries: draft.entries.map((e) => ({ text: e.text.trim(), checked: e.checked })).filter((e) => e.text !== ""),
      } as D;
    case "code": {
      const code: { kind: "code"; filename: string; code: string; theme?: string } = {
        kind: "code",
        filename: draft.filename,
        code: draft.code,
      };
      if (draft.theme !== undefined) code.theme = draft.theme;
      return code as D;
    }
    case "note":
      return { kind: "note", text: draft.text } as D;
    case "media":
      return { kind: "media", files: [...draft.files] } as D;
  }
}

/** Whether the form may save its draft. */
export function canSaveDraft(draft: FormDraft): boolean {
  switch (draft.kind) {
    case "note":
      return draft.text.trim() !== "";
    case "link":
      return isSavableLink(draft.url);
    case "media":
      return draft.files.length > 0;
    case "code":
      return draft.code.trim() !== "";
    case "checklist":
      return normaliseDraft(draft).entries.length > 0;
    case "quote":
      return draft.text.trim() !== "";
  }
}

export function emptyDraft(kind: QuickCaptureKind): FormDraft {
  switch (kind) {
    case "note":
      return { kind, text: "" };
    case "link":
      return { kind, url: "" };
    case "media":
      return { kind, files: [] };
    case "code":
      return { kind, filename: "", code: "" };
    case "checklist":
      return { kind, title: "", entries: [{ text: "", checked: false }] };
    case "quote":
      return { kind, text: "", by: "" };
  }
}

// Events, each addressed to one window.

export function openQuickCapture(kind: QuickCaptureKind): Promise<void> {
  return emitTo(WindowLabels.quickCapture, WindowLabels.quickCaptureOpen, { kind });
}

export function onQuickCaptureOpen(handler: (kind: QuickCaptureKind) => void): Promise<UnlistenFn> {
  return listen<{ kind: QuickCaptureKind }>(WindowLabels.quickCaptureOpen, (event) => handler(event.payload.kind));
}

export function sendQuickCaptureDraft(draft: QuickCaptureDraft): Promise<void> {
  return emitTo(WindowLabels.main, WindowLabels.quickCaptureSave, draft);
}

export function onQuickCaptureSave(handler: (draft: QuickCaptureDraft) => void): Promise<UnlistenFn> {
  return listen<QuickCaptureDraft>(WindowLabels.quickCaptureSave, (event) => handler(event.payload));
}

export function sendHudSnapshot(snapshot: CaptureHudSnapshot): Promise<void> {
  return emitTo(WindowLabels.captureHud, WindowLabels.captureHudSnapshot, snapshot);
}

export function onHudSnapshot(handler: (snapshot: CaptureHudSnapshot) => void): Promise<UnlistenFn> {
  return listen<CaptureHudSnapshot>(WindowLabels.captureHudSnapshot, (event) => handler(event.payload));
}

export function sendPanelAction(action: PanelAction): Promise<void> {
  return emitTo(WindowLabels.main, WindowLabels.captureHudAction, action);
}

export function onPanelAction(handler: (action: PanelAction) => void): Promise<UnlistenFn> {
  return listen<PanelAction>(WindowLabels.captureHudAction, (event) => handler(event.payload));
}
