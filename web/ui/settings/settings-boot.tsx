// The settings page's start-up after its main module has applied the appearance and started the
// connectivity watcher: find the root element, read the library folder's path (rendering once
// that has settled, whether or not it succeeded), then render the frame inside the providers.
import { QueryClientProvider, type QueryClient } from "@tanstack/react-query";
import { createRoot } from "react-dom/client";
import { openDesktopLibrary } from "../../library/desktop-library";
import { loadLibraryFolderPath } from "../../library/folder/library-folder-path";
import type { LibraryService } from "../../library/library-service";
import { openSyncedLibrary } from "../../pages/page-library";
import { createWindowQueryClient, followWindowFocus } from "../../pages/main-window/query-client";
import { MotionSettings } from "../kit/motion-settings";
import { TOOLTIP_DELAY_MS, TooltipProvider } from "../kit/tooltip-provider";
import { SoundSettingsFromPreference } from "../sounds/sound-settings-provider";
import { SettingsFrame } from "./settings-frame";
import { firstSettingsSection } from "./settings-sections";

export const SETTINGS_ROOT_MISSING_MESSAGE = "The Settings root element is missing.";

export interface SettingsBootSteps {
  rootElement(): HTMLElement | null;
  loadLibraryFolderPath(): Promise<string>;
  render(root: HTMLElement, libraryFolderPath: string | null): void;
}

export interface SettingsAppProps {
  queryClient: QueryClient;
  search: string;
  libraryFolderPath: string | null;
  openLibrary?: () => Promise<LibraryService>;
}

// The settings page's own library over the same files; the welcome items are the main window's
// to add, so this instance never adds them to a brand-new library.
const openSettingsLibrary = () =>
  openDesktopLibrary((collaborators) => openSyncedLibrary({ ...collaborators, readWelcomePhoto: undefined }));

export function SettingsApp({ queryClient, search, libraryFolderPath, openLibrary = openSettingsLibrary }: SettingsAppProps) {
  return (
    <QueryClientProvider client={queryClient}>
      <SoundSettingsFromPreference>
        <MotionSettings>
          <TooltipProvider delayDuration={TOOLTIP_DELAY_MS}>
            <SettingsFrame initialSection={firstSettingsSection(search)} services={{ openLibrary, libraryFolderPath }} />
          </TooltipProvider>
        </MotionSettings>
      </SoundSettingsFromPreference>
    </QueryClientProvider>
  );
}

const pageSteps: SettingsBootSteps = {
  rootElement: () => document.getElementById("root"),
  loadLibraryFolderPath,
  render(root, libraryFolderPath) {
    followWindowFocus();
    createRoot(root).render(
      <SettingsApp queryClient={createWindowQueryClient()} search={window.location.search} libraryFolderPath={libraryFolderPath} />,
    );
  },
};

export async function bootSettingsWindow(steps: SettingsBootSteps = pageSteps): Promise<void> {
  const root = steps.rootElement();
  if (!root) throw new Error(SETTINGS_ROOT_MISSING_MESSAGE);
  let folder: string | null = null;
  try {
    folder = await steps.loadLibraryFolderPath();
  } catch (error) {
    console.error("❌ The library folder's path couldn't be read.", error);
  }
  steps.render(root, folder);
}
