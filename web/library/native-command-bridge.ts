// Typed wrappers over the native commands that the library core uses: secrets, library
// files, the library index, the embedding index and the paths and addresses of item files.
// Every wrapper is one command call.
import { assetUrl, invoke } from "../pages/shell";
import type { LibraryDatabaseDriver, SqlRow, SqlStatement } from "./database/sql";
import type {
  EmbeddingStorage,
  ItemEmbeddingMatch,
  ItemEmbeddingMetadata,
  StoredItemEmbedding,
} from "./embeddings/embedding-index";
import { isItemFilePath, itemFolderPath } from "./record/item-files";
import { libraryFolderPath } from "./folder/library-folder-path";

export type SecretName = "ai-key" | "google-drive";

// The wire value of a library root.
export type LibraryRoot = "library" | "icloud";

// --- Secrets: every value is stored as its JSON text.

export async function readStoredSecret<T = unknown>(name: SecretName): Promise<T | null> {
  const text = await invoke<string | null>("read_secret", { name });
  if (text === null || text === "") return null;
  try {
    return JSON.parse(text) as T;
  } catch {
    return null;
  }
}

export async function writeStoredSecret(name: SecretName, value: unknown): Promise<void> {
  await invoke("write_secret", { name, value: JSON.stringify(value) });
}

export async function deleteStoredSecret(name: SecretName): Promise<void> {
  await invoke("delete_secret", { name });
}

// --- Files of one library root, by root-relative path.

/** The most paths one batch read or removal takes. */
export const LIBRARY_PATHS_AT_ONCE = 1000;

export type LibraryTextAnswer = { text: string | null } | { error: string };

export class LibraryFileAccess {
  readonly root: LibraryRoot;

  constructor(root: LibraryRoot) {
    this.root = root;
  }

  // The file's text, or null when it does not exist.
  readText(path: string): Promise<string | null> {
    return invoke<string | null>("read_library_text", { root: this.root, path });
  }

  async writeText(path: string, text: string): Promise<void> {
    await invoke("write_library_text", { root: this.root, path, text });
  }

  async readBytes(path: string): Promise<Uint8Array> {
    return new Uint8Array(await invoke<ArrayBuffer>("read_library_bytes", { root: this.root, path }));
  }

  async writeBytes(path: string, bytes: Uint8Array): Promise<void> {
    await invoke("write_library_bytes", bytes, {
      // Half of a surrogate pair can't be percent-encoded; like every string sent, it goes as U+FFFD.
      headers: { "x-quarn-root": this.root, "x-quarn-path": encodeURIComponent(path.toWellFormed()) },
    });
  }

  async remove(path: string): Promise<void> {
    await invoke("remove_library_path", { root: this.root, path });
  }

  // Each file's text (null when it does not exist) or why it couldn't be read, in the order
  // asked, in one command; at most LIBRARY_PATHS_AT_ONCE paths.
  readTexts(paths: readonly string[]): Promise<LibraryTextAnswer[]> {
    return invoke<LibraryTextAnswer[]>("read_library_texts", { root: this.root, paths });
  }

  // Removes the paths in order in one command, stopping at the first that stays; answers how
  // many went and, after a failure, its sentence.
  removeAll(paths: readonly string[]): Promise<{ removed: number; error?: string }> {
    return invoke<{ removed: number; error?: string }>("remove_library_paths", { root: this.root, paths });
  }

  // Bare entry names, folders and files alike, in the file system's order.
  list(path: string): Promise<string[]> {
    return invoke<string[]>("list_library_folder", { root: this.root, path });
  }
}

// --- The library index.

export class NativeLibraryDatabaseDriver implements LibraryDatabaseDriver {
  queryRows(statement: SqlStatement): Promise<SqlRow[]> {
    return invoke<SqlRow[]>("query_library_database", { statement });
  }

  async executeTransaction(statements: SqlStatement[]): Promise<void> {
    await invoke("execute_library_transaction", { statements });
  }
}

// --- The embedding index.

export class NativeEmbeddingStorage implements EmbeddingStorage {
  async initialize(): Promise<void> {
    await invoke("initialize_item_embedding_index");
  }

  readMetadata(): Promise<ItemEmbeddingMetadata[]> {
    return invoke<ItemEmbeddingMetadata[]>("read_item_embedding_metadata");
  }

  async upsert(embedding: StoredItemEmbedding): Promise<void> {
    await invoke("upsert_item_embedding", { embedding: { ...embedding, vector: Array.from(embedding.vector) } });
  }

  async remove(itemIds: string[]): Promise<void> {
    await invoke("remove_item_embeddings", { itemIds });
  }

  nearest(queryVector: ArrayLike<number>, model: string, limit: number): Promise<ItemEmbeddingMatch[]> {
    return invoke<ItemEmbeddingMatch[]>("nearest_item_embeddings", {
      queryVector: Array.from(queryVector),
      model,
      limit,
    });
  }
}

// --- The library folder's path and the paths and addresses of item files.

export { loadLibraryFolderPath, libraryFolderPath } from "./folder/library-folder-path";

interface HasItemId {
  id: string;
}

// The library-relative path of one of the item's files.
export function itemFilePath(item: HasItemId, path: string): string {
  return `${itemFolderPath(item)}/${path}`;
}

export function absoluteItemFilePath(item: HasItemId, path: string): string {
  return `${libraryFolderPath()}/${itemFilePath(item, path)}`;
}

// The asset-protocol address of an item file path; any other value (a web address, a data
// URL) is answered unchanged.
export function itemFileUrl(item: HasItemId, path: string): string {
  return isItemFilePath(path) ? assetUrl(absoluteItemFilePath(item, path)) : path;
}
