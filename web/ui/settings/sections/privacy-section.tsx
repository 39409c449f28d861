// The privacy section: where the library, AI requests and audio go.
import { useMemo, useSyncExternalStore } from "react";
import { libraryAiEnabledSetting } from "../../../enrichment/ai-settings";
import { useStoredAiKey } from "../../../enrichment/library-ai-query";
import { useTranscriptionSettings } from "../../../transcription/use-transcription-settings";
import { SettingsRow, SettingsSection } from "../../kit";
import type { SettingsSectionView } from "../section-registry";
import { privacyRows } from "./privacy-rows";

export function PrivacySection() {
  const aiSwitch = useMemo(() => libraryAiEnabledSetting(), []);
  const aiEnabled = useSyncExternalStore(aiSwitch.subscribe, aiSwitch.read, aiSwitch.read);
  const { data: key } = useStoredAiKey();
  const { engine } = useTranscriptionSettings();
  const rows = privacyRows({ aiEnabled, keyProvider: key?.provider ?? null, engine });
  return (
    <SettingsSection>
      {rows.map((row) => (
        <SettingsRow key={row.title} title={row.title} detail={row.detail} control={row.value} />
      ))}
    </SettingsSection>
  );
}

export const settingsSection: SettingsSectionView = { id: "privacy", Component: PrivacySection };
