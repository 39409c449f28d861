// The window's one selection: an ordered list of item ids with a set beside it, so that asking
// whether a card is selected costs the same for one id or a hundred thousand.
import { useSyncExternalStore } from "react";

export interface Selection {
  readonly ids: readonly string[];
  has(id: string): boolean;
  readonly size: number;
}

export interface SelectionStore {
  read(): Selection;
  select(id: string): void;
  toggle(id: string): void;
  replace(ids: readonly string[]): void;
  clear(): void;
  subscribe(listener: () => void): () => void;
}

function selectionOf(ids: readonly string[]): Selection {
  const set = new Set(ids);
  const unique = set.size === ids.length ? ids : [...set];
  return { ids: unique, has: (id) => set.has(id), size: unique.length };
}

const EMPTY: Selection = selectionOf([]);

export function createSelectionStore(): SelectionStore {
  let current = EMPTY;
  const listeners = new Set<() => void>();
  const set = (next: Selection) => {
    current = next;
    for (const listener of [...listeners]) listener();
  };
  return {
    read: () => current,
    select: (id) => set(selectionOf([id])),
    toggle: (id) => set(selectionOf(current.has(id) ? current.ids.filter((entry) => entry !== id) : [...current.ids, id])),
    replace: (ids) => set(selectionOf(ids)),
    clear: () => {
      if (current.size > 0) set(EMPTY);
    },
    subscribe: (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/** The main window's selection, shared by the views, the dock and the inspector. */
export const windowSelection = createSelectionStore();

export function useSelection(store: SelectionStore = windowSelection): Selection {
  return useSyncExternalStore(store.subscribe, store.read, store.read);
}
