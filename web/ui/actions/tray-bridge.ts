// Keeps the tray's title and sync line up to date: one update_tray call whenever either changes.
import { useEffect } from "react";
import { invoke } from "../../pages/shell";
import { syncLabel, trayTitle, type SyncState, type TrayTimer } from "./item-action-rules";

export interface TrayBridgeInput {
  inboxCount: number;
  timers?: readonly TrayTimer[];
  syncState?: SyncState;
  send?: (title: string | null, syncLabel: string) => Promise<unknown>;
}

const sendToTray = (title: string | null, label: string) => invoke("update_tray", { title, syncLabel: label });
const noTimers: readonly TrayTimer[] = [];

export function useTrayBridge({ inboxCount, timers = noTimers, syncState = "off", send = sendToTray }: TrayBridgeInput): void {
  const title = trayTitle(timers, inboxCount);
  const label = syncLabel(syncState);
  useEffect(() => {
    send(title, label).catch((error) => console.error("❌ The tray couldn't be updated.", error));
  }, [title, label, send]);
}
