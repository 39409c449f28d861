// The main window's paths: a view name and an open item to a path and back. Every part is
// percent-encoded as a URI component and decoded on the way back; a part that can't be decoded
// reads as the view "all".
export const DEFAULT_VIEW = "all";
export const DEFAULT_PATH = "/library/all";
export const COLLECTION_VIEW_PREFIX = "collection:";
export const IMPORTS_VIEW = "imports";

export const FIXED_VIEWS = ["all", "inbox", "favorites", "x-bookmarks", "collections", "archive", "trash", "duplicates"] as const;

const VIEW_TITLES: Record<string, string> = {
  all: "Library",
  inbox: "Inbox",
  favorites: "Favorites",
  "x-bookmarks": "X bookmarks",
  collections: "Collections",
  archive: "Archive",
  trash: "Trash",
  duplicates: "Duplicates",
};

// The title of a view; a collection's is its name (when known), any other name reads as "all".
export function viewTitle(view: string, collections: readonly { id: string; name: string }[] = []): string {
  if (view.startsWith(COLLECTION_VIEW_PREFIX)) {
    const id = view.slice(COLLECTION_VIEW_PREFIX.length);
    const collection = collections.find((entry) => entry.id === id);
    if (collection) return collection.name;
  }
  return VIEW_TITLES[view] ?? VIEW_TITLES.all;
}

export function collectionIdOfView(view: string): string | null {
  return view.startsWith(COLLECTION_VIEW_PREFIX) ? view.slice(COLLECTION_VIEW_PREFIX.length) : null;
}

export function pathOfView(view: string | null | undefined): string {
  const name = view || DEFAULT_VIEW;
  const collectionId = collectionIdOfView(name);
  if (collectionId !== null) return `/collections/${encodeURIComponent(collectionId)}`;
  if (name === IMPORTS_VIEW) return "/imports";
  return `/library/${encodeURIComponent(name)}`;
}

export function pathOfItem(view: string | null | undefined, itemId: string): string {
  return `${pathOfView(view)}/items/${encodeURIComponent(itemId)}`;
}

const TRAILING_ITEM = /\/items\/([^/]+)\/?$/;

function decoded(segment: string): string | null {
  try {
    return decodeURIComponent(segment);
  } catch {
    return null;
  }
}

export function viewOfPath(path: string): string {
  const rest = path.replace(TRAILING_ITEM, "");
  let view: string | null;
  if (rest.startsWith("/collections/")) {
    const id = decoded(rest.slice("/collections/".length));
    view = id === null ? null : COLLECTION_VIEW_PREFIX + id;
  } else if (rest.startsWith("/library/")) {
    view = decoded(rest.slice("/library/".length));
  } else {
    view = rest.replace(/^\//, "") || DEFAULT_VIEW;
  }
  return view ?? DEFAULT_VIEW;
}

export function openItemOfPath(path: string): string | null {
  const match = TRAILING_ITEM.exec(path);
  return match ? decoded(match[1]) : null;
}

// Paths under "/library/" and "/collections/": the header toolbar shows and the inspector may.
export function isLibraryPath(path: string): boolean {
  return path.startsWith("/library/") || path.startsWith("/collections/");
}
