// The privacy section: where the library, AI requests and audio go.
import { useQuery } from "@tanstack/react-query";
import { useMemo, useSyncExternalStore } from "react";
import { libraryAiEnabledSetting } from "../../../enrichment/ai-settings";
import { useStoredAiKey } from "../../../enrichment/library-ai-query";
import { useTranscriptionSettings } from "../../../transcription/use-transcription-settings";
import { SettingsRow, SettingsSection } from "../../kit";
import type { SettingsSectionView } from "../section-registry";
import { isGoogleDriveAvailable } from "../../../sync/google-drive-settings";
import { icloudFolderPath } from "../../../sync/icloud-remote";
import { privacyRows } from "./privacy-rows";
import { ICLOUD_FOLDER_QUERY_KEY } from "./use-sync-section";

export function PrivacySection() {
  const aiSwitch = useMemo(() => libraryAiEnabledSetting(), []);
  const aiEnabled = useSyncExternalStore(aiSwitch.subscribe, aiSwitch.read, aiSwitch.read);
  const { data: key } = useStoredAiKey();
  const { engine } = useTranscriptionSettings();
  // Copies are promised only through the places this build offers.
  const icloud = useQuery({ queryKey: ICLOUD_FOLDER_QUERY_KEY, queryFn: icloudFolderPath, staleTime: Infinity, networkMode: "always", retry: false });
  const copiesThrough = [...(isGoogleDriveAvailable() ? (["Google Drive"] as const) : []), ...(icloud.data ? (["iCloud"] as const) : [])];
  const rows = privacyRows({ aiEnabled, keyProvider: key?.provider ?? null, engine, copiesThrough });
  return (
    <SettingsSection>
      {rows.map((row) => (
        <SettingsRow key={row.title} title={row.title} detail={row.detail} control={row.value} />
      ))}
    </SettingsSection>
  );
}

export const settingsSection: SettingsSectionView = { id: "privacy", Component: PrivacySection };
