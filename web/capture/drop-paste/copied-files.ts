// Files copied in or dragged from a file manager, as a paste or a drop sees them on Linux: the
// clipboard or the drag holds their addresses only, so the native side lists the regular files
// and hands out their bytes by id. A picture held on the clipboard as image data is listed the
// same way, as one file.
import mime from "mime";
import { invoke } from "../../pages/shell";
import type { PendingFile } from "./drop-paste-rules";

interface CopiedFileList {
  files: { id: string; name: string; size: number }[];
  more: number;
}

function listedFiles(list: CopiedFileList): { files: PendingFile[]; more: number } {
  return {
    more: list.more,
    files: list.files.map((listed) => {
      const type = mime.getType(listed.name) ?? "";
      return {
        name: listed.name,
        type,
        size: listed.size,
        open: async () => new File([await invoke<ArrayBuffer>("read_clipboard_file", { id: listed.id })], listed.name, { type }),
      };
    }),
  };
}

export async function copiedFiles(): Promise<{ files: PendingFile[]; more: number }> {
  return listedFiles(await invoke<CopiedFileList>("read_clipboard_files"));
}

// Files dragged in from a file manager: the drop carries only their addresses, which the
// window kept; listed and read the same way as copied files.
export async function droppedFiles(): Promise<{ files: PendingFile[]; more: number }> {
  return listedFiles(await invoke<CopiedFileList>("read_dropped_files"));
}

/** Whether a drag is one of files that only the native side can read: it offers their addresses and no files, and the window saw files among them. */
export function isNativeFileDrag(data: Pick<DataTransfer, "types"> | null, doc: Document = document): boolean {
  if (!data) return false;
  const types = Array.from(data.types);
  return types.includes("text/uri-list") && !types.includes("Files") && doc.documentElement.dataset.quarnDragFiles === "true";
}

/** Whether a paste may hold copied files that only the native side can read. */
export function mayHoldCopiedFiles(data: Pick<DataTransfer, "types"> | null): boolean {
  return !!data && Array.from(data.types).some((type) => type === "text/uri-list" || type === "x-special/gnome-copied-files");
}
