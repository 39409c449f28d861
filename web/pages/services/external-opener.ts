// Opening outside addresses and files with the desktop's default applications, and showing
// files in the file manager, through the opener plug-in.
import { invoke, isDesktopShell, requireDesktopShell } from "../shell";

export { isDesktopShell, requireDesktopShell };

function pluginOpenUrl(url: string): Promise<unknown> {
  return invoke("shell:opener.open_url", { url });
}

function pluginOpenPath(path: string, application?: string): Promise<unknown> {
  return invoke("shell:opener.open_path", application === undefined ? { path } : { path, with: application });
}

function pluginReveal(paths: string[]): Promise<unknown> {
  return invoke("shell:opener.reveal_item_in_dir", { paths });
}

export async function openExternalUrl(url: string): Promise<void> {
  requireDesktopShell();
  await pluginOpenUrl(url);
}

export async function openPath(path: string, application?: string): Promise<void> {
  await pluginOpenPath(path, application);
}

export async function revealInFileManager(paths: string | readonly string[]): Promise<void> {
  await pluginReveal(typeof paths === "string" ? [paths] : [...paths]);
}
