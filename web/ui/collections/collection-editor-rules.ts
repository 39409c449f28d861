// The collection editor's rules: the field limits, what a save stores and the texts of its modes.
import type { CollectionSummary } from "../../library/repositories/collection-repository";
import { shortId } from "../../library/record/short-id";

export const COLLECTION_NAME_LIMIT = 60;
export const COLLECTION_DESCRIPTION_LIMIT = 160;

export function limitText(text: string, limit: number): string {
  return Array.from(text).slice(0, limit).join("");
}

export function canSaveCollection(name: string): boolean {
  return name.trim().length > 0;
}

// Trimmed fields, the existing id (or a fresh one) and the existing icon (or "folder").
export function collectionToSave(existing: CollectionSummary | null, name: string, description: string, newId: () => string = shortId): CollectionSummary {
  return {
    id: existing?.id ?? newId(),
    name: limitText(name, COLLECTION_NAME_LIMIT).trim(),
    description: limitText(description, COLLECTION_DESCRIPTION_LIMIT).trim(),
    icon: existing?.icon || "folder",
  };
}

export function editorTitles(existing: CollectionSummary | null) {
  return {
    title: existing ? "Edit collection" : "New collection",
    description: "Name the collection and, if you like, say what it is for.",
    confirm: existing ? "Save" : "Create",
  };
}
