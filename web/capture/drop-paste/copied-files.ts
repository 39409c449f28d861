// Files copied in a file manager, as a paste sees them on Linux: the clipboard holds their
// addresses only, so the native side lists the regular files and hands out their bytes by id.
import mime from "mime";
import { invoke } from "../../pages/shell";
import type { PendingFile } from "./drop-paste-rules";

interface CopiedFileList {
  files: { id: string; name: string; size: number }[];
  more: number;
}

export async function copiedFiles(): Promise<{ files: PendingFile[]; more: number }> {
  const list = await invoke<CopiedFileList>("read_clipboard_files");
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

/** Whether a paste may hold copied files that only the native side can read. */
export function mayHoldCopiedFiles(data: Pick<DataTransfer, "types"> | null): boolean {
  return !!data && Array.from(data.types).some((type) => type === "text/uri-list" || type === "x-special/gnome-copied-files");
}
