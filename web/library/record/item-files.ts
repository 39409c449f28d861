// Names of an item's folder and of the files inside it.

// "files/" followed by one ASCII letter or digit and at most 127 letters, digits, dots,
// underscores or hyphens.
export { isItemFilePath } from "./value-types";

// The item's folder inside the library: "items/" and the item's id.
export function itemFolderPath(item: { id: string }): string {
  return `items/${item.id}`;
}

// Where a captured file is kept: "files/original" and its extension, lower-cased, with every
// character other than a to z and 0 to 9 removed.
export function originalFilePath(extension: string): string {
  const kept = extension.toLowerCase().replace(/[^a-z0-9]/g, "");
  return kept ? `files/original.${kept}` : "files/original";
}

export const thumbnailFilePath = "files/thumbnail.jpg";
export const pageFilePath = "files/page.html";
export const embeddingFilePath = "files/embedding.json";
