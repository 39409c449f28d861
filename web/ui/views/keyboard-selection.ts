// Keys of the item body: Escape clears the selection, Right and Left walk the displayed list.

export interface BodyKeyContext {
  itemPageOpen: boolean;
  selecting: boolean;
  view: string;
}

export type BodyKeyAction = { type: "clear" } | { type: "select"; index: number } | null;

interface KeyLike {
  key: string;
  defaultPrevented: boolean;
  metaKey: boolean;
  ctrlKey: boolean;
  altKey: boolean;
  target: EventTarget | null;
}

const IGNORED_AREAS = 'input, textarea, select, [contenteditable=""], [contenteditable="true"], [role="menu"], [role="menuitem"], [role="dialog"], [role="alertdialog"], [role="listbox"], [data-radix-popper-content-wrapper]';

function isInsideIgnoredArea(target: EventTarget | null): boolean {
  const element = target as { closest?: (selector: string) => unknown; isContentEditable?: boolean } | null;
  if (!element || typeof element.closest !== "function") return false;
  return Boolean(element.isContentEditable) || element.closest(IGNORED_AREAS) !== null;
}

/** What a key press in the item body does, given the displayed ids and the selection. */
export function bodyKeyAction(event: KeyLike, context: BodyKeyContext, displayed: readonly string[], selected: readonly string[]): BodyKeyAction {
  if (context.itemPageOpen || context.selecting || context.view === "collections") return null;
  if (event.defaultPrevented || event.metaKey || event.ctrlKey || event.altKey) return null;
  if (isInsideIgnoredArea(event.target)) return null;
  if (event.key === "Escape") return selected.length > 0 ? { type: "clear" } : null;
  if (event.key !== "ArrowRight" && event.key !== "ArrowLeft") return null;
  if (displayed.length === 0) return null;
  const current = selected.length > 0 ? displayed.indexOf(selected[selected.length - 1]) : -1;
  if (current === -1) return { type: "select", index: 0 };
  const next = event.key === "ArrowRight" ? Math.min(displayed.length - 1, current + 1) : Math.max(0, current - 1);
  return { type: "select", index: next };
}
