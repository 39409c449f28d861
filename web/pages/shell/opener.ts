// The opener plug-in: addresses and files open in the desktop's default applications.
// The application is always the desktop's choice; the page cannot name one. A failure is told
// to the page's listeners (the window shows it) and then rejected to the caller as before.
import { invoke } from "./invoke";

type OpenFailureListener = (sentence: string) => void;
const openFailureListeners = new Set<OpenFailureListener>();

// Hears every failed open of this page with the native side's sentence; gives the call that stops it.
export function onOpenFailure(listener: OpenFailureListener): () => void {
  openFailureListeners.add(listener);
  return () => openFailureListeners.delete(listener);
}

async function opened(call: Promise<unknown>): Promise<void> {
  try {
    await call;
  } catch (error) {
    const sentence = error instanceof Error ? error.message : String(error);
    for (const listener of openFailureListeners) listener(sentence);
    throw error;
  }
}

// An http, https, mailto or tel address, or (settings and voice recorder) a System Settings address.
export async function openUrl(url: string | URL): Promise<void> {
  await opened(invoke("shell:opener.open_url", { url: String(url) }));
}

// A file or folder inside the library folders (main window).
export async function openPath(path: string): Promise<void> {
  await opened(invoke("shell:opener.open_path", { path }));
}

// Shows the entries, inside the library folders, selected in the file manager.
export async function revealItemInDir(paths: string | string[]): Promise<void> {
  await opened(invoke("shell:opener.reveal_item_in_dir", { paths: Array.isArray(paths) ? paths : [paths] }));
}
