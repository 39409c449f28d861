// Copying item text, item files and pictures, and saving pictures to Downloads. Files and
// pictures take the native clipboard commands where the shell answers them: the web
// clipboard takes only a few types and no files.
import { exportFileName } from "../../library/export-file-name";
import { itemFolderPath } from "../../library/item-files";
import { hasNativeClipboard, invoke } from "../../pages/shell";
import type { LocalFile } from "./item-action-rules";

export const COPY_FAILED_TITLE = "Couldn’t copy";
export const COPY_FAILED_MESSAGE = "Quarn couldn’t reach the clipboard. Try again.";
export const NO_FILE_CLIPBOARD_MESSAGE = "This app cannot copy files to the clipboard.";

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

