// The settings window's frame: the sidebar beside the chosen section's page. The first section
// comes from the page address; the sidebar and `settings://section` switch it.
import { useCallback, useEffect, useMemo, useState } from "react";
import { SettingsIconTile } from "./settings-icon-tile";
import { SETTINGS_DRAG_STRIP, SettingsSidebar } from "./settings-sidebar";
import { isSettingsSectionId, settingsSection, type SettingsSectionId } from "./settings-sections";
import { sectionComponent } from "./section-registry";
import { onSettingsSection } from "./settings-events";
import { SettingsPageProvider, type SettingsPageServices } from "./settings-page-context";
import type { UnlistenFn } from "../../pages/shell";
import { useOpenFailure } from "../kit/open-failure";

export const SETTINGS_COLUMN_WIDTH = 600;

export interface SettingsFrameProps {
  initialSection: SettingsSectionId;
  services: Omit<SettingsPageServices, "showSection">;
  // How the frame hears `settings://section`; the window shell's event unless a test gives another.
  listenForSection?: (handler: (section: unknown) => void) => Promise<UnlistenFn>;
}

export function SettingsFrame({ initialSection, services, listenForSection = onSettingsSection }: SettingsFrameProps) {
  const [current, setCurrent] = useState<SettingsSectionId>(initialSection);
  const [query, setQuery] = useState("");

  useEffect(() => {
    let unlisten: UnlistenFn | undefined;
    let stopped = false;
    listenForSection((section) => {
      if (isSettingsSectionId(section)) setCurrent(section);
    }).then(
      (stop) => (stopped ? stop() : (unlisten = stop)),
      (error: unknown) => console.error("❌ The settings window couldn't listen for sections.", error),
    );
    return () => {
      stopped = true;
      unlisten?.();
    };
  }, [listenForSection]);

  const showSection = useCallback((id: SettingsSectionId) => setCurrent(id), []);
  const { openLibrary, libraryFolderPath } = services;
  const page = useMemo<SettingsPageServices>(() => ({ openLibrary, libraryFolderPath, showSection }), [openLibrary, libraryFolderPath, showSection]);
  const [openFailure, dismissOpenFailure] = useOpenFailure();

  return (
    <SettingsPageProvider value={page}>
      <div className="flex h-full bg-desktop-canvas font-desktop text-ink">
        <SettingsSidebar current={current} query={query} onQueryChange={setQuery} onChoose={showSection} />
        <SettingsSectionPage id={current} />
        {openFailure ? (
          <div role="alert" data-open-failure className="fixed inset-x-0 bottom-5 flex justify-center">
            <button type="button" onClick={dismissOpenFailure} className="rounded-full bg-ink px-4 py-2 text-[13px] text-canvas shadow-lg">
              {openFailure}
            </button>
          </div>
        ) : null}
      </div>
    </SettingsPageProvider>
  );
}

function SettingsSectionPage({ id }: { id: SettingsSectionId }) {
  const section = settingsSection(id);
  const Content = sectionComponent(id);
  return (
    <main data-settings-section={id} className="flex min-w-0 flex-1 flex-col">
      <header data-window-drag="" style={{ height: SETTINGS_DRAG_STRIP }} className="flex shrink-0 items-center gap-2.5 px-6">
        <SettingsIconTile icon={section.icon} tint={section.tint} size="medium" />
        <h1 className="text-[15px] font-semibold">{section.label}</h1>
      </header>
      <div className="min-h-0 flex-1 overflow-y-auto px-6 pt-2 pb-10">
        <div className="mx-auto flex flex-col gap-6" style={{ maxWidth: SETTINGS_COLUMN_WIDTH }}>
          {Content ? <Content key={id} /> : null}
        </div>
      </div>
    </main>
  );
}
