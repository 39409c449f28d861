// The "sync" section: the active cloud with its status, "Sync now" and "Stop syncing", then the
// other clouds to switch to or sync with.
import { AppSmallButton } from "../../kit/buttons";
import { cn } from "../../kit/class-names";
import { SettingsRow, SettingsSection } from "../../kit/settings-section";
import { Spinner } from "../../kit/spinner";
import type { SettingsSectionView } from "../section-registry";
import {
  activeCloudDetail,
  CLOUD_MARKS,
  CLOUD_NAMES,
  googleRow,
  icloudRow,
  otherClouds,
  syncBadge,
  syncStatusText,
  type Cloud,
} from "./sync-section-rules";
import { GOOGLE_UNAVAILABLE_TEXT, pageSyncSectionServices, useSyncSection, type SyncSectionServices } from "./use-sync-section";

function CloudMark({ cloud }: { cloud: Cloud }) {
  return <img src={CLOUD_MARKS[cloud]} alt="" aria-hidden className="size-7 object-contain" draggable={false} />;
}

function StatusBadge({ state }: { state: Parameters<typeof syncBadge>[0] }) {
  const badge = syncBadge(state);
  return (
    <span data-sync-badge className={cn("flex items-center gap-1.5 text-[12.5px] font-medium", state === "failed" ? "text-destructive-text" : "text-ink/65")}>
      {badge.spinner ? <Spinner size="sm" label="Syncing" /> : null}
      {badge.label}
    </span>
  );
}

export function SyncSection({ services = pageSyncSectionServices }: { services?: SyncSectionServices }) {
  const sync = useSyncSection(services);
  const active = sync.method === "off" ? null : sync.method;
  const status = syncStatusText(sync.status);
  const google = googleRow(sync.account, sync.connecting, active !== null, sync.googleAvailable, GOOGLE_UNAVAILABLE_TEXT);
  const icloud = icloudRow(sync.platform, sync.icloudFolder, active !== null);

  return (
    <>
      {active ? (
        <SettingsSection>
          <SettingsRow
            visual={<CloudMark cloud={active} />}
            title={CLOUD_NAMES[active]}
            detail={activeCloudDetail(active, sync.account)}
            control={<StatusBadge state={sync.status.state} />}
          />
          <SettingsRow
            title={<span data-sync-status-text className={cn("whitespace-normal", status.destructive && "text-destructive-text")}>{status.text}</span>}
            control={
              <AppSmallButton disabled={sync.status.state === "syncing"} onClick={sync.syncNow}>
                Sync now
              </AppSmallButton>
            }
          />
          <SettingsRow
            title={<span className="font-normal whitespace-normal text-ink/70">Pauses sync on this computer. You stay signed in, and nothing is deleted.</span>}
            control={
              <AppSmallButton tone="destructive" onClick={sync.stopSyncing}>
                Stop syncing
              </AppSmallButton>
            }
          />
        </SettingsSection>
      ) : null}
      <SettingsSection title={active ? "Switch to" : "Sync with"}>
        {otherClouds(sync.method).map((cloud) =>
          cloud === "google-drive" ? (
            <SettingsRow
              key={cloud}
              // An unavailable cloud's row is dimmed in its mark and name; the words that say why stay readable.
              visual={<span className={cn("flex", google.unavailable && "opacity-50")}><CloudMark cloud={cloud} /></span>}
              title={<span className={cn(google.unavailable && "text-ink/65")}>{CLOUD_NAMES[cloud]}</span>}
              detail={
                <span data-google-detail className={cn(google.destructive && "text-destructive-text")}>
                  {google.detail}
                </span>
              }
              control={
                google.unavailable ? null : google.waiting ? (
                  <span className="flex items-center gap-2">
                    <Spinner size="sm" label="Waiting for Google" />
                    <AppSmallButton onClick={sync.cancelConnect}>Cancel</AppSmallButton>
                  </span>
                ) : (
                  <span className="flex items-center gap-2">
                    {google.signOut ? <AppSmallButton onClick={() => void sync.signOut()}>Sign out</AppSmallButton> : null}
                    <AppSmallButton tone="primary" onClick={() => void sync.chooseGoogleDrive()}>
                      {google.button}
                    </AppSmallButton>
                  </span>
                )
              }
            />
          ) : (
            <SettingsRow
              key={cloud}
              // An unavailable cloud's row is dimmed in its mark and name; the words that say why stay readable.
              visual={<span className={cn("flex", icloud.unavailable && "opacity-50")}><CloudMark cloud={cloud} /></span>}
              title={<span className={cn(icloud.unavailable && "text-ink/65")}>{CLOUD_NAMES[cloud]}</span>}
              detail={<span data-icloud-detail>{icloud.detail}</span>}
              control={
                icloud.button ? (
                  <AppSmallButton tone="primary" onClick={sync.chooseICloud}>
                    {icloud.button}
                  </AppSmallButton>
                ) : null
              }
            />
          ),
        )}
      </SettingsSection>
    </>
  );
}

function PageSyncSection() {
  return <SyncSection />;
}

export const settingsSection: SettingsSectionView = { id: "sync", Component: PageSyncSection };
