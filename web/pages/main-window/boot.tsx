// The main window's start-up after its main module has started the appearance and the
// connectivity watcher: find the root element, read the library folder's path inside the
// desktop shell (whether or not that succeeds), then render. The window's components are a
// module of their own, fetched and parsed while the path is being read, so the first library
// call doesn't wait for them.
import { loadLibraryFolderPath } from "../../library/native-command-bridge";
import { isDesktopShell } from "../shell";

export const ROOT_MISSING_MESSAGE = "The desktop root element is missing.";

export interface MainWindowBootSteps {
  rootElement(): HTMLElement | null;
  isDesktopShell(): boolean;
  loadLibraryFolderPath(): Promise<unknown>;
  render(root: HTMLElement): void | Promise<void>;
  /** Starts loading what `render` needs; called before the path is read. */
  prepareRender?(): void;
}

let windowModules: Promise<[typeof import("react-dom/client"), typeof import("./query-client"), typeof import("./main-window-root")]> | undefined;
const loadWindowModules = () =>
  (windowModules ??= Promise.all([import("react-dom/client"), import("./query-client"), import("./main-window-root")]));

const pageSteps: MainWindowBootSteps = {
  rootElement: () => document.getElementById("root"),
  isDesktopShell,
  loadLibraryFolderPath,
  prepareRender() {
    // A failed load is reported by render, which awaits the same promise.
    loadWindowModules().catch(() => undefined);
  },
  async render(root) {
    const [{ createRoot }, { createWindowQueryClient, followWindowFocus }, { MainWindowRoot }] = await loadWindowModules();
    followWindowFocus();
    createRoot(root).render(<MainWindowRoot queryClient={createWindowQueryClient()} />);
  },
};

export async function bootMainWindow(steps: MainWindowBootSteps = pageSteps): Promise<void> {
  const root = steps.rootElement();
  if (!root) throw new Error(ROOT_MISSING_MESSAGE);
  steps.prepareRender?.();
  if (steps.isDesktopShell()) {
    try {
      await steps.loadLibraryFolderPath();
    } catch (error) {
      console.error("❌ The library folder's path couldn't be read.", error);
    }
  }
  await steps.render(root);
}
