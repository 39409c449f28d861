// The main window's start-up after its main module has started the appearance and the
// connectivity watcher: find the root element, read the library folder's path inside the
// desktop shell (whether or not that succeeds), then render.
import { createRoot } from "react-dom/client";
import { loadLibraryFolderPath } from "../../library/native-command-bridge";
import { isDesktopShell } from "../shell";
import { createWindowQueryClient, followWindowFocus } from "./query-client";
import { MainWindowRoot } from "./main-window-root";

export const ROOT_MISSING_MESSAGE = "The desktop root element is missing.";

export interface MainWindowBootSteps {
  rootElement(): HTMLElement | null;
  isDesktopShell(): boolean;
  loadLibraryFolderPath(): Promise<unknown>;
  render(root: HTMLElement): void;
}

const pageSteps: MainWindowBootSteps = {
  rootElement: () => document.getElementById("root"),
  isDesktopShell,
  loadLibraryFolderPath,
  render(root) {
    followWindowFocus();
    createRoot(root).render(<MainWindowRoot queryClient={createWindowQueryClient()} />);
  },
};

export async function bootMainWindow(steps: MainWindowBootSteps = pageSteps): Promise<void> {
  const root = steps.rootElement();
  if (!root) throw new Error(ROOT_MISSING_MESSAGE);
  if (steps.isDesktopShell()) {
    try {
      await steps.loadLibraryFolderPath();
    } catch (error) {
      console.error("❌ The library folder's path couldn't be read.", error);
    }
  }
  steps.render(root);
}
