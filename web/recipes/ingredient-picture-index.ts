// The name index of the ingredient pictures, fetched from the assets the first time a view
// asks for it; until it has arrived every name reads as having no picture.
import { useSyncExternalStore } from "react";
import { INGREDIENT_PICTURES_PATH, type IngredientPictureIndex } from "./ingredient-pictures";

const empty: IngredientPictureIndex = new Map();
let index: IngredientPictureIndex = empty;
let loading: Promise<void> | null = null;
const listeners = new Set<() => void>();

function publish(next: IngredientPictureIndex): void {
  index = next;
  for (const listener of listeners) listener();
}

export function indexFromJson(json: unknown): IngredientPictureIndex {
  const entries = json && typeof json === "object" ? Object.entries(json as Record<string, unknown>) : [];
  return new Map(entries.filter((entry): entry is [string, string] => typeof entry[1] === "string"));
}

export function loadIngredientPictureIndex(fetchJson: () => Promise<unknown> = defaultFetch): Promise<void> {
  loading ??= fetchJson()
    .then((json) => publish(indexFromJson(json)))
    .catch((error: unknown) => {
      console.error("❌ The ingredient picture index couldn't be read.", error);
      loading = null;
    });
  return loading;
}

async function defaultFetch(): Promise<unknown> {
  const answer = await fetch(`${INGREDIENT_PICTURES_PATH}index.json`);
  if (!answer.ok) throw new Error(`status ${answer.status}`);
  return answer.json();
}

/** Tests put an index in place (null: none, and the next view loads it again). */
export function setIngredientPictureIndex(next: IngredientPictureIndex | null): void {
  loading = next ? Promise.resolve() : null;
  publish(next ?? empty);
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function useIngredientPictureIndex(): IngredientPictureIndex {
  if (!loading && typeof fetch !== "undefined") void loadIngredientPictureIndex();
  return useSyncExternalStore(subscribe, () => index, () => index);
}
