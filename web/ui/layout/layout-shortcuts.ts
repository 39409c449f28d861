// The keys the layout handles. On Linux the Super key belongs to the desktop, so the panel
// toggles are Ctrl outside editable fields; Ctrl+I stays the editor's italic inside one.
export type LayoutShortcut = "toggle-sidebar" | "toggle-inspector" | "open-settings";

export interface ShortcutKey {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
  target: EventTarget | null;
}

// A text input, text area, select or editable text.
export function isEditableTarget(target: EventTarget | null): boolean {
  const element = target as (HTMLElement & { isContentEditable?: boolean }) | null;
  if (!element || typeof element.tagName !== "string") return false;
  if (element.isContentEditable) return true;
  const tag = element.tagName.toLowerCase();
  if (tag === "textarea" || tag === "select") return true;
  if (tag !== "input") return false;
  const type = ((element as HTMLInputElement).type || "text").toLowerCase();
  return !["button", "checkbox", "radio", "range", "color", "submit", "reset", "file", "image"].includes(type);
}

// The shortcut of a key press, on the platform's command key (Ctrl here, Meta on a Mac).
export function layoutShortcut(event: ShortcutKey, mac = false): LayoutShortcut | null {
  const command = mac ? event.metaKey : event.ctrlKey;
  if ((event.ctrlKey || event.metaKey) && !event.altKey && event.key === ",") return "open-settings";
  if (!command || event.altKey || (mac ? event.ctrlKey : event.metaKey)) return null;
  if (!mac && isEditableTarget(event.target)) return null;
  if (event.key === "\\") return "toggle-sidebar";
  if (!event.shiftKey && event.key.toLowerCase() === "i") return "toggle-inspector";
  return null;
}

// How a shortcut reads on this platform, as in "Hide inspector Ctrl+I".
export function shortcutText(key: string, mac = false): string {
  return mac ? `⌘${key}` : `Ctrl+${key}`;
}
