// The transcription settings of every window, followed live, with one setter per field.
import { useCallback, useMemo, useSyncExternalStore } from "react";
import type { LocalSettingHost } from "../ui/appearance/local-setting";
import {
  resolveTranscriptionSettings,
  transcriptionSettingsStore,
  type ResolvedTranscriptionSettings,
  type TranscriptionSettings,
} from "./transcription-settings";

export interface TranscriptionSettingsState extends ResolvedTranscriptionSettings {
  setEngine(engine: ResolvedTranscriptionSettings["engine"]): void;
  setLanguage(language: string): void;
  setWhisperModel(model: ResolvedTranscriptionSettings["whisperModel"]): void;
}

export function useTranscriptionSettings(host?: LocalSettingHost): TranscriptionSettingsState {
  const store = useMemo(() => transcriptionSettingsStore(host), [host]);
  const stored = useSyncExternalStore(store.subscribe, store.read, store.read);
  // Each setter replaces its one field of the record stored now.
  const replace = useCallback(
    (field: Partial<TranscriptionSettings>) => store.write({ ...store.read(), ...field }),
    [store],
  );
  return {
    ...resolveTranscriptionSettings(stored),
    setEngine: useCallback((engine) => replace({ engine }), [replace]),
    setLanguage: useCallback((language) => replace({ language }), [replace]),
    setWhisperModel: useCallback((whisperModel) => replace({ whisperModel }), [replace]),
  };
}
