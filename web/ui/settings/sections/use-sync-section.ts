// The sync section's state: the method written here and told to the main window, the status the
// main window sends back, the iCloud folder and Google account queries, and the Google sign-in.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useCallback, useEffect, useRef, useState } from "react";
import { readSyncMethod, type SyncMethod } from "../../../enrichment/first-cloud-sync";
import { shellPlatform, type UnlistenFn } from "../../../pages/shell";
import { cancelGoogleDriveConnection, connectGoogleDrive, disconnectGoogleDrive, readGoogleDriveAccount } from "../../../sync/google-drive-connection";
import { googleDriveUnavailableInBuild, isGoogleDriveAvailable } from "../../../sync/google-drive-settings";
import { icloudFolderPath } from "../../../sync/icloud-remote";
import type { SyncStatus } from "../../../sync/sync-status";
import { writeSyncMethod } from "../../../sync/use-sync-state";
import { onSyncStatus, sendSettingsChange, type SettingsChange } from "../../settings/settings-events";
import { shownSyncStatus, type GoogleAccount, type GoogleConnecting } from "./sync-section-rules";
import { errorText } from "./use-whisper-model-rows";

export const ICLOUD_FOLDER_QUERY_KEY = ["icloud-folder"] as const;
export const GOOGLE_ACCOUNT_QUERY_KEY = ["google-drive-account"] as const;

export interface SyncSectionServices {
  readMethod(): SyncMethod;
  writeMethod(method: SyncMethod): void;
  sendChange(change: SettingsChange): Promise<void>;
  onStatus(handler: (status: SyncStatus) => void): Promise<UnlistenFn>;
  icloudFolder(): Promise<string | null>;
  readAccount(): Promise<GoogleAccount | null>;
  // The account once connected; null when the sign-in was cancelled.
  connect(): Promise<{ email: string | null } | null>;
  cancelConnect(): void;
  signOut(): Promise<void>;
  googleAvailable(): boolean;
  platform(): string | null;
}

export const pageSyncSectionServices: SyncSectionServices = {
  readMethod: () => readSyncMethod(),
  writeMethod: writeSyncMethod,
  sendChange: sendSettingsChange,
  onStatus: (handler) => onSyncStatus<SyncStatus>(handler),
  icloudFolder: icloudFolderPath,
  readAccount: readGoogleDriveAccount,
  connect: connectGoogleDrive,
  cancelConnect: cancelGoogleDriveConnection,
  signOut: disconnectGoogleDrive,
  googleAvailable: () => isGoogleDriveAvailable(),
  platform: shellPlatform,
};

export const GOOGLE_UNAVAILABLE_TEXT = googleDriveUnavailableInBuild;

function reportSend(error: unknown) {
  console.error("❌ The main window couldn't be told about the sync change.", error);
}

export function useSyncSection(services: SyncSectionServices = pageSyncSectionServices) {
  const client = useQueryClient();
  const [method, setMethod] = useState<SyncMethod>(() => services.readMethod());
  const [received, setReceived] = useState<SyncStatus | null>(null);
  const [connecting, setConnecting] = useState<GoogleConnecting>({ state: "idle" });
  // The sign-in this section is waiting for; a cancelled or newer one ends it.
  const attempt = useRef(0);

  const icloud = useQuery({ queryKey: ICLOUD_FOLDER_QUERY_KEY, queryFn: () => services.icloudFolder(), staleTime: Infinity, networkMode: "always", retry: false });
  const account = useQuery({ queryKey: GOOGLE_ACCOUNT_QUERY_KEY, queryFn: () => services.readAccount(), staleTime: Infinity, networkMode: "always", retry: false });

  // Listening first, then "ready": the main window answers with its status.
  useEffect(() => {
    let unlisten: UnlistenFn | null = null;
    let gone = false;
    services.onStatus((status) => setReceived(status)).then(
      (stop) => {
        if (gone) return stop();
        unlisten = stop;
        services.sendChange({ type: "ready" }).catch(reportSend);
      },
      (error: unknown) => console.error("❌ The sync section couldn't listen for the sync status.", error),
    );
    return () => {
      gone = true;
      unlisten?.();
    };
  }, [services]);

  const choose = useCallback(
    (next: SyncMethod) => {
      services.writeMethod(next);
      setMethod(next);
      services.sendChange({ type: "sync-method" }).catch(reportSend);
    },
    [services],
  );

  const refreshAccount = useCallback(() => client.invalidateQueries({ queryKey: GOOGLE_ACCOUNT_QUERY_KEY }), [client]);

  const chooseGoogleDrive = useCallback(async () => {
    if (account.data) return choose("google-drive");
    const mine = ++attempt.current;
    setConnecting({ state: "connecting" });
    try {
      const connected = await services.connect();
      if (mine !== attempt.current) return;
      setConnecting({ state: "idle" });
      if (connected === null) return;
      await refreshAccount();
      choose("google-drive");
    } catch (error) {
      if (mine === attempt.current) setConnecting({ state: "failed", message: errorText(error) });
    }
  }, [account.data, choose, refreshAccount, services]);

  const cancelConnect = useCallback(() => {
    attempt.current += 1;
    services.cancelConnect();
    setConnecting({ state: "idle" });
  }, [services]);

  const signOut = useCallback(async () => {
    try {
      await services.signOut();
    } catch (error) {
      console.error("❌ Google Drive couldn't be signed out.", error);
    }
    await refreshAccount();
  }, [refreshAccount, services]);

  const syncNow = useCallback(() => {
    services.sendChange({ type: "sync-now" }).catch(reportSend);
  }, [services]);

  return {
    method,
    status: shownSyncStatus(received, method),
    icloudFolder: icloud.data ?? null,
    account: account.data ?? null,
    connecting,
    googleAvailable: services.googleAvailable(),
    platform: services.platform(),
    chooseICloud: () => choose("icloud"),
    chooseGoogleDrive,
    cancelConnect,
    signOut,
    syncNow,
    stopSyncing: () => choose("off"),
  };
}
