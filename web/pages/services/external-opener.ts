// Opening outside addresses and files with the desktop's default applications, and showing
// files in the file manager, through the opener plug-in.
import { isDesktopShell, openPath as pluginOpenPath, openUrl, requireDesktopShell, revealItemInDir } from "../shell";

export { isDesktopShell, requireDesktopShell };

// Files open only in the desktop's default application for them, as the opener allows.
export const NAMED_APPLICATION_MESSAGE = "Quarn opens files only with their default application.";

export async function openExternalUrl(url: string): Promise<void> {
  requireDesktopShell();
  await openUrl(url);
}

export async function openPath(path: string, application?: string): Promise<void> {
  if (application !== undefined) throw new Error(NAMED_APPLICATION_MESSAGE);
  await pluginOpenPath(path);
}

export async function revealInFileManager(paths: string | readonly string[]): Promise<void> {
  await revealItemInDir(typeof paths === "string" ? [paths] : [...paths]);
}
