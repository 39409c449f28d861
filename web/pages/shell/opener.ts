// The opener plug-in: addresses and files open in the desktop's default applications.
// The application is always the desktop's choice; the page cannot name one.
import { invoke } from "./invoke";

// An http, https, mailto or tel address, or (settings and voice recorder) a System Settings address.
export async function openUrl(url: string | URL): Promise<void> {
  await invoke("shell:opener.open_url", { url: String(url) });
}

// A file or folder inside the library folders (main window).
export async function openPath(path: string): Promise<void> {
  await invoke("shell:opener.open_path", { path });
}

// Shows the entries, inside the library folders, selected in the file manager.
export async function revealItemInDir(paths: string | string[]): Promise<void> {
  await invoke("shell:opener.reveal_item_in_dir", { paths: Array.isArray(paths) ? paths : [paths] });
}
