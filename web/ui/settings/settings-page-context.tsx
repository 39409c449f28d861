// What the settings page offers its sections: its own library instance, opened on first use
// and kept for the life of the page; the library folder's path read at start-up; and a way
// to show another section.
import { createContext, type ReactNode, useContext } from "react";
import type { LibraryService } from "../../library/library-service";
import type { SettingsSectionId } from "./settings-sections";

export interface SettingsPageServices {
  // The settings page's library; concurrent callers share one opening.
  openLibrary(): Promise<LibraryService>;
  // The library folder's absolute path, or null when it could not be read.
  libraryFolderPath: string | null;
  showSection(id: SettingsSectionId): void;
}

const SettingsPageContext = createContext<SettingsPageServices | null>(null);

export function SettingsPageProvider({ value, children }: { value: SettingsPageServices; children: ReactNode }) {
  return <SettingsPageContext.Provider value={value}>{children}</SettingsPageContext.Provider>;
}

export function useSettingsPage(): SettingsPageServices {
  const services = useContext(SettingsPageContext);
  if (!services) throw new Error("useSettingsPage needs the settings page.");
  return services;
}
