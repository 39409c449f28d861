// The updates section: one row for the running version and the updater's stage; showing the
// section looks for an update once.
import { useQuery } from "@tanstack/react-query";
import { useEffect } from "react";
import { invoke } from "../../../pages/shell";
import { updateRow } from "../../../updates/update-row";
import { useAppUpdate } from "../../../updates/use-app-update";
import { AppSmallButton, SettingsRow, SettingsSection } from "../../kit";
import { Spinner } from "../../kit/spinner";
import type { SettingsSectionView } from "../section-registry";
import { SettingsIconTile } from "../settings-icon-tile";

export function UpdatesSection() {
  const { stage, newVersion, problem, lookForUpdate, installUpdate } = useAppUpdate({ watch: false });
  const version = useQuery({
    queryKey: ["settings", "app-version"],
    queryFn: () => invoke<string>("shell:app.version"),
    networkMode: "always",
    staleTime: Infinity,
  });
  useEffect(() => {
    void lookForUpdate();
  }, [lookForUpdate]);
  const row = updateRow(stage, version.data ?? null, newVersion, problem);
  let control;
  if (row.control === "spinner") control = <Spinner size="md" label={row.detail} />;
  else if (row.control === "Update now")
    control = (
      <AppSmallButton tone="primary" onClick={() => void installUpdate()}>
        Update now
      </AppSmallButton>
    );
  else control = <AppSmallButton onClick={() => void lookForUpdate()}>{row.control}</AppSmallButton>;
  return (
    <SettingsSection>
      <SettingsRow
        visual={<SettingsIconTile icon="refresh" tint="teal" size="large" />}
        title={<span data-update-row-title="">{row.title}</span>}
        detail={<span data-update-row-detail="">{row.detail}</span>}
        control={control}
      />
    </SettingsSection>
  );
}

export const settingsSection: SettingsSectionView = { id: "updates", Component: UpdatesSection };
