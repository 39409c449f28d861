// Copying item text, item files and pictures, and saving pictures to Downloads. Files and
// pictures take the native clipboard commands where the shell answers them: the web
// clipboard takes only a few types and no files.
import { exportFileName } from "../../library/record/export-file-name";
import { itemFolderPath } from "../../library/record/item-files";
import { fetch as shellFetch, hasNativeClipboard, invoke } from "../../pages/shell";
import type { ItemFile, LocalFile } from "./item-action-rules";

export const COPY_FAILED_TITLE = "Couldn’t copy";
export const COPY_FAILED_MESSAGE = "Quarn couldn’t reach the clipboard. Try again.";
export const NO_FILE_CLIPBOARD_MESSAGE = "This app cannot copy files to the clipboard.";
export const FILE_UNAVAILABLE_MESSAGE = "The file is not available right now.";

export interface ClipboardRoute {
  native: boolean;
  writeText(text: string): Promise<void>;
}

export function defaultClipboardRoute(): ClipboardRoute {
  return {
    native: hasNativeClipboard(),
    writeText: (text) => navigator.clipboard.writeText(text),
  };
}


// The arguments of copy_library_file_to_clipboard for an item's local file.
export function libraryFileCopy(item: { id: string; title: string }, file: LocalFile) {
  return {
    path: `${itemFolderPath(item)}/${file.path}`,
    kind: file.kind,
    fileName: exportFileName(item.title, file.path.slice(file.path.lastIndexOf("/") + 1)) || null,
  };
}

export async function copyLibraryFile(item: { id: string; title: string }, file: LocalFile, route: ClipboardRoute): Promise<void> {
  if (!route.native) throw new Error(NO_FILE_CLIPBOARD_MESSAGE);
  await invoke("copy_library_file_to_clipboard", libraryFileCopy(item, file));
}

// A file still on the web is downloaded through the shell's HTTP client (the page itself may
// reach no outside address) and its bytes go to the clipboard under their type; a PNG picture
// takes the native picture command where the shell answers it.
export async function copyRemoteFile(file: { url: string; kind: string }, route: ClipboardRoute, download: typeof fetch = shellFetch): Promise<void> {
  let blob: Blob;
  try {
    const answer = await download(file.url);
    if (!answer.ok) throw new Error(`status ${answer.status}`);
    blob = await answer.blob();
  } catch {
    throw new Error(FILE_UNAVAILABLE_MESSAGE);
  }
  const bytes = new Uint8Array(await blob.arrayBuffer());
  if (route.native && file.kind === "image" && isPng(bytes)) {
    await invoke("copy_picture_to_clipboard", bytes);
    return;
  }
  const type = blob.type.split(";")[0].trim() || "application/octet-stream";
  const Item = globalThis.ClipboardItem;
  if (!Item || !navigator.clipboard?.write || (typeof Item.supports === "function" && !Item.supports(type))) {
    throw new Error(NO_FILE_CLIPBOARD_MESSAGE);
  }
  await navigator.clipboard.write([new Item({ [type]: new Blob([bytes as BlobPart], { type }) })]);
}

function isPng(bytes: Uint8Array): boolean {
  const signature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
  return bytes.length >= 8 && signature.every((byte, n) => bytes[n] === byte);
}

export function copyItemFile(item: { id: string; title: string }, file: ItemFile, route: ClipboardRoute): Promise<void> {
  return "url" in file ? copyRemoteFile(file, route) : copyLibraryFile(item, file, route);
}

export async function copyPicture(bytes: Uint8Array, type: string, route: ClipboardRoute): Promise<void> {
  if (route.native) {
    await invoke("copy_picture_to_clipboard", bytes);
    return;
  }
  await navigator.clipboard.write([new ClipboardItem({ [type]: new Blob([bytes as BlobPart], { type }) })]);
}

export async function savePictureToDownloads(bytes: Uint8Array, fileName: string): Promise<void> {
  await invoke("save_picture_to_downloads", bytes, { headers: { "x-quarn-file-name": encodeURIComponent(fileName) } });
}

