// The integrations section: whether the browser extension has checked in, and the X bookmarks
// import that needs it. The check-in is read again every five seconds.
import { useQuery } from "@tanstack/react-query";
import { useEffect, useState } from "react";
import { EXTENSION_STORE_URL } from "../../../pages/services/desktop-wording";
import { EXTENSION_CHECK_IN_INTERVAL_MS, extensionCheckInQuery } from "../../../pages/services/extension-check-in";
import { openExternalUrl } from "../../../pages/services/external-opener";
import { AppSmallButton, SettingsRow, SettingsSection } from "../../kit";
import type { SettingsSectionView } from "../section-registry";
import { sendSettingsChange } from "../settings-events";
import { integrationsState } from "./integrations-rules";
import { SettingsIconTile } from "../settings-icon-tile";

function useNow(intervalMs: number): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), intervalMs);
    return () => clearInterval(timer);
  }, [intervalMs]);
  return now;
}

function report(what: string) {
  return (error: unknown) => console.error(`❌ ${what}`, error);
}

export function IntegrationsSection() {
  const checkIn = useQuery(extensionCheckInQuery());
  const now = useNow(EXTENSION_CHECK_IN_INTERVAL_MS);
  if (checkIn.isPending) return null;
  const state = integrationsState(checkIn.data ?? null, Math.max(now, Date.now()));
  return (
    <>
      <SettingsSection title="Browser">
        <SettingsRow
          visual={<img src="/brand/chrome-mark.svg" alt="" width={28} height={28} className="size-7" />}
          title="Quarn for Chrome"
          detail={<span data-extension-line="">{state.extensionLine}</span>}
          control={
            state.connected ? (
              <span className="flex items-center gap-1.5 text-ink/70">
                <span aria-hidden className="size-2 rounded-full bg-tint-green" />
                Installed
              </span>
            ) : (
              <AppSmallButton onClick={() => void openExternalUrl(EXTENSION_STORE_URL).catch(report("The extension's page couldn't be opened."))}>
                Add to Chrome
              </AppSmallButton>
            )
          }
        />
      </SettingsSection>
      <SettingsSection title="X">
        <SettingsRow
          visual={<SettingsIconTile icon="brandX" tint="gray" size="medium" />}
          title="X bookmarks"
          detail={state.importLine}
          control={
            <AppSmallButton
              disabled={!state.connected}
              onClick={() => void sendSettingsChange({ type: "import-x-bookmarks" }).catch(report("The X bookmarks import couldn't be started."))}
            >
              Import
            </AppSmallButton>
          }
        />
      </SettingsSection>
    </>
  );
}

export const settingsSection: SettingsSectionView = { id: "integrations", Component: IntegrationsSection };
