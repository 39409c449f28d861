// The six kinds of the quick-capture panel, in their order, with their labels and sizes.
import type { IconData } from "../../ui/kit/icons";
import { icons } from "../../ui/kit/icons";
import type { QuickCaptureKind } from "../panel-protocol";

export interface QuickCaptureKindEntry {
  kind: QuickCaptureKind;
  label: string;
  description: string;
  shortcut: string;
  saveLabel: string;
  width: number;
  height: number;
  icon: IconData;
  tint: string;
}

export const QuickCaptureKindTable: readonly QuickCaptureKindEntry[] = [
  { kind: "note", label: "Note", description: "A thought, in your own words", shortcut: "N", saveLabel: "Save note", width: 460, height: 480, icon: icons.note, tint: "text-capture-note" },
  { kind: "link", label: "Link", description: "A page to read or come back to", shortcut: "L", saveLabel: "Save link", width: 460, height: 300, icon: icons.link, tint: "text-capture-link" },
  { kind: "quote", label: "Quote", description: "Words worth keeping, with their author", shortcut: "Q", saveLabel: "Save quote", width: 520, height: 500, icon: icons.quoteFilled, tint: "text-capture-link" },
  { kind: "code", label: "Code", description: "A snippet, with its language", shortcut: "C", saveLabel: "Save snippet", width: 600, height: 480, icon: icons.code, tint: "text-capture-code" },
  { kind: "checklist", label: "Checklist", description: "Steps to tick off later", shortcut: "T", saveLabel: "Save checklist", width: 420, height: 460, icon: icons.checklist, tint: "text-capture-checklist" },
  { kind: "media", label: "Media", description: "Images, videos, PDFs, and files", shortcut: "M", saveLabel: "Save files", width: 500, height: 440, icon: icons.picture, tint: "text-capture-media" },
];

export function quickCaptureKind(kind: string): QuickCaptureKindEntry {
  const entry = QuickCaptureKindTable.find((k) => k.kind === kind);
  if (!entry) throw new Error(`Unknown quick capture kind: ${kind}`);
  return entry;
}

/** Meta is taken by the desktop here: Ctrl+Enter saves too, and the hint says so. */
export const SAVE_KEY_HINT = "Ctrl ↵";

export function isSaveKey(event: { key: string; metaKey: boolean; ctrlKey: boolean }): boolean {
  return event.key === "Enter" && (event.metaKey || event.ctrlKey);
}
