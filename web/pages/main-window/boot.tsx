// The main window's start-up after its main module has started the appearance and the
// connectivity watcher: find the root element, read the library folder's path inside the
// desktop shell (whether or not that succeeds), then render. The path is asked for from a
// small module of its own; the library's modules and the window's components are fetched and
// parsed while it is being read, so the first library call waits for neither. Once the path
// is known and onboarding is finished, the library's opening starts beside the render, and
// the library context takes that opening when it mounts.
import type { LibraryService } from "../../library/library-service";
import { loadLibraryFolderPath } from "../../library/folder/library-folder-path";
import { isOnboardingFinished } from "../../ui/onboarding/onboarding-mark";
import { isDesktopShell } from "../shell/platform";

export const ROOT_MISSING_MESSAGE = "The desktop root element is missing.";

export interface MainWindowBootSteps {
  rootElement(): HTMLElement | null;
  isDesktopShell(): boolean;
  loadLibraryFolderPath(): Promise<unknown>;
  render(root: HTMLElement): void | Promise<void>;
  /** Starts loading what `render` needs; called before the path is read. */
  prepareRender?(): void;
  /** Starts what the first render asks for first; called in the shell once the path has settled. */
  prepareLibrary?(): void;
}

let windowModules: Promise<[typeof import("react-dom/client"), typeof import("./query-client"), typeof import("./main-window-root")]> | undefined;
const loadWindowModules = () =>
  (windowModules ??= Promise.all([import("react-dom/client"), import("./query-client"), import("./main-window-root")]));

let pageLibrary: Promise<typeof import("../page-library")> | undefined;
const loadPageLibrary = () => (pageLibrary ??= import("../page-library"));

const openPageLibrary = () => loadPageLibrary().then((library) => library.openPageLibrary());

// The opening begun at start-up, until the library context takes it.
let startedOpening: Promise<LibraryService> | undefined;

/** The library context's opening: the first takes the one begun at start-up, later ones (trying again) open anew. */
export function openLibraryFromStartUp(open: () => Promise<LibraryService> = openPageLibrary): Promise<LibraryService> {
  const opening = startedOpening;
  startedOpening = undefined;
  return opening ?? open();
}

/** Begins the library's opening before the render, when the onboarding gate will show the application. */
export function startLibraryOpening(open: () => Promise<LibraryService> = openPageLibrary, storage?: Storage): void {
  if (startedOpening || !isOnboardingFinished(storage)) return;
  startedOpening = open();
  // A failure is the library context's to show when it takes the opening.
  startedOpening.catch(() => undefined);
}

const pageSteps: MainWindowBootSteps = {
  rootElement: () => document.getElementById("root"),
  isDesktopShell,
  loadLibraryFolderPath,
  prepareRender() {
    // A failed load is reported by render or by the library's opening, which await the same promises.
    loadPageLibrary().catch(() => undefined);
    loadWindowModules().catch(() => undefined);
  },
  prepareLibrary: () => startLibraryOpening(),
  async render(root) {
    const [{ createRoot }, { createWindowQueryClient, followWindowFocus }, { MainWindowRoot }] = await loadWindowModules();
    followWindowFocus();
    createRoot(root).render(<MainWindowRoot queryClient={createWindowQueryClient()} openLibrary={openLibraryFromStartUp} />);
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
    steps.prepareLibrary?.();
  }
  await steps.render(root);
}
