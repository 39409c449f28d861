// The notifications section: a test notification, the desktop's notification settings where it
// has them, and the interface sounds switch.
import { useQuery } from "@tanstack/react-query";
import { useState, useSyncExternalStore } from "react";
import { invoke, requestPermission, sendNotification } from "../../../pages/shell";
import { openExternalUrl } from "../../../pages/services/external-opener";
import { AppSmallButton, SettingsRow, SettingsSection } from "../../kit";
import { soundsSettingStore } from "../../sounds/sounds-setting";
import { SettingsSwitch } from "../controls";
import type { SettingsSectionView } from "../section-registry";

export const TEST_NOTIFICATION = { title: "Notifications are on", body: "Quarn will tell you here when a reminder comes due." } as const;
export const REMINDERS_DETAIL = "A notification when a reminder comes due.";
export const SENT_DETAIL = "Sent. If nothing appeared, turn on Quarn in System Settings.";

export function notificationSettingsAddress(identifier: string): string {
  return `x-apple.systempreferences:com.apple.Notifications-Settings.extension?id=${identifier}`;
}

// The address of this application's notification settings when the desktop can open it, else null.
async function openableNotificationSettings(): Promise<string | null> {
  const identifier = await invoke<string>("shell:app.identifier");
  const address = notificationSettingsAddress(identifier);
  return (await invoke<boolean>("shell:opener.can_open_url", { url: address })) ? address : null;
}

async function postTestNotification(): Promise<void> {
  await requestPermission();
  await sendNotification(TEST_NOTIFICATION);
}

export function NotificationsSection() {
  const [sent, setSent] = useState(false);
  const settingsAddress = useQuery({
    queryKey: ["settings", "notification-settings-address"],
    queryFn: openableNotificationSettings,
    networkMode: "always",
    staleTime: Infinity,
  });
  const sounds = soundsSettingStore();
  const soundsOn = useSyncExternalStore(sounds.subscribe, sounds.read, sounds.read) === "on";

  const allow = () => {
    postTestNotification()
      .catch((error: unknown) => console.error("❌ The test notification couldn't be sent.", error))
      .finally(() => setSent(true));
  };
  const openSettings = (address: string) => {
    openExternalUrl(address).catch((error: unknown) => console.error("❌ The notification settings couldn't be opened.", error));
  };

  return (
    <>
      <SettingsSection>
        <SettingsRow
          title="Reminders"
          detail={sent ? SENT_DETAIL : REMINDERS_DETAIL}
          control={
            <span className="flex items-center gap-2">
              <AppSmallButton tone="primary" onClick={allow}>
                Allow notifications
              </AppSmallButton>
              {settingsAddress.data ? <AppSmallButton onClick={() => openSettings(settingsAddress.data!)}>System Settings</AppSmallButton> : null}
            </span>
          }
        />
      </SettingsSection>
      <SettingsSection title="In the app">
        <SettingsRow title="Saves and syncs" detail="What Quarn is doing shows in the app, not as a notification." control="In the app" />
        <SettingsRow
          title="Sounds"
          detail="A quiet sound when something is saved, moved, copied or fails."
          control={<SettingsSwitch size="small" label="Sounds" checked={soundsOn} onCheckedChange={(on) => sounds.write(on ? "on" : "off")} />}
        />
      </SettingsSection>
    </>
  );
}

export const settingsSection: SettingsSectionView = { id: "notifications", Component: NotificationsSection };
