// The sounds of a page: on or off, and their volume. The main window takes "on" from the
// sounds setting and follows it across windows.
import { createContext, type ReactNode, useContext, useMemo, useSyncExternalStore } from "react";
import { soundsSettingStore } from "./sounds-setting";

export interface SoundSettings {
  enabled: boolean;
  volume: number;
  setEnabled?: (enabled: boolean) => void;
  setVolume?: (volume: number) => void;
}

const SoundSettingsContext = createContext<SoundSettings>({ enabled: true, volume: 1 });

export function useSoundSettings(): SoundSettings {
  return useContext(SoundSettingsContext);
}

export interface SoundSettingsProviderProps {
  enabled?: boolean;
  volume?: number;
  onEnabledChange?: (enabled: boolean) => void;
  onVolumeChange?: (volume: number) => void;
  children: ReactNode;
}

export function SoundSettingsProvider({
  enabled = true,
  volume = 1,
  onEnabledChange,
  onVolumeChange,
  children,
}: SoundSettingsProviderProps) {
  const value = useMemo<SoundSettings>(
    () => ({ enabled, volume, setEnabled: onEnabledChange, setVolume: onVolumeChange }),
    [enabled, volume, onEnabledChange, onVolumeChange],
  );
  return <SoundSettingsContext.Provider value={value}>{children}</SoundSettingsContext.Provider>;
}

/** The provider with "on" taken from the sounds setting, followed across windows. */
export function SoundSettingsFromPreference({ children }: { children: ReactNode }) {
  const store = soundsSettingStore();
  const value = useSyncExternalStore(store.subscribe, store.read, store.read);
  const setEnabled = useMemo(() => (on: boolean) => store.write(on ? "on" : "off"), [store]);
  return (
    <SoundSettingsProvider enabled={value === "on"} onEnabledChange={setEnabled}>
      {children}
    </SoundSettingsProvider>
  );
}
