// `useOnboardingState`: the flow's state from the sync method, the AI key store, the browser
// extension's check-in, the Google Drive connection and iCloud Drive's folder.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useCallback, useEffect, useRef, useState } from "react";
import { readAiKey, saveAiKey, type AiProvider, type AiProviderKey } from "../../enrichment/ai-key";
import { readSyncMethod, type SyncMethod } from "../../enrichment/first-cloud-sync";
import { AI_KEY_QUERY_KEY } from "../../enrichment/library-ai-query";
import { invoke, openUrl } from "../../pages/shell";
import { EXTENSION_STORE_URL, isMacPlatform } from "../../pages/services/desktop-wording";
import { extensionCheckInQuery } from "../../pages/services/extension-check-in";
import type { LibraryFileAccess } from "../../library/native-command-bridge";
import { GoogleDriveConnection } from "../../sync/google-drive-connection";
import { googleDriveUnavailableInBuild, isGoogleDriveAvailable } from "../../sync/google-drive-settings";
import { writeSyncMethod } from "../../sync/use-sync-state";
import {
  aiKeyToStore,
  extensionConnected,
  icloudUnavailableReason,
  shownSyncChoice,
  type AiChoice,
  type SyncChoice,
} from "./onboarding-rules";

type Connection = Pick<GoogleDriveConnection, "connectGoogleDrive" | "cancelGoogleDriveConnection" | "readGoogleDriveEmail">;

export interface OnboardingServices {
  connection: Connection;
  readAiKey(): Promise<AiProviderKey | null>;
  saveAiKey(provider: AiProvider, apiKey: string): Promise<void>;
  readSyncMethod(): SyncMethod;
  writeSyncMethod(method: SyncMethod): void;
  icloudFolderPath(): Promise<string | null>;
  // Whether this build has a Google client to connect with.
  googleDriveAvailable?(): boolean;
  isMac(): boolean;
  openExtensionStore(): Promise<void>;
  extensionFiles?: Pick<LibraryFileAccess, "readText">;
}

let pageConnection: GoogleDriveConnection | null = null;

export function pageOnboardingServices(): OnboardingServices {
  pageConnection ??= new GoogleDriveConnection();
  return {
    connection: pageConnection,
    readAiKey,
    saveAiKey,
    readSyncMethod: () => readSyncMethod(),
    writeSyncMethod,
    icloudFolderPath: () => invoke<string | null>("icloud_folder_path"),
    googleDriveAvailable: () => isGoogleDriveAvailable(),
    isMac: () => isMacPlatform(),
    openExtensionStore: () => openUrl(EXTENSION_STORE_URL),
  };
}

export interface OnboardingState {
  browser: { connected: boolean; onAdd(): void };
  sync: {
    choice: SyncChoice | null;
    googleAccount: string | null;
    connectingGoogleDrive: boolean;
    googleDriveProblem: string | null;
    googleDriveUnavailable: string | null;
    icloudUnavailable: string | null;
    onChoose(choice: SyncChoice): void;
    onCancelGoogleDrive(): void;
  };
  ai: {
    choice: AiChoice;
    apiKey: string;
    onChoose(choice: AiChoice): void;
    onApiKeyChange(text: string): void;
    onConfirm(): Promise<void>;
  };
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export function useOnboardingState(services: OnboardingServices): OnboardingState {
  const queryClient = useQueryClient();
  const [savedMethod, setSavedMethod] = useState<SyncMethod>(() => services.readSyncMethod());
  const [pickedOff, setPickedOff] = useState(false);
  const [googleAccount, setGoogleAccount] = useState<string | null>(null);
  const [connecting, setConnecting] = useState(false);
  const [googleProblem, setGoogleProblem] = useState<string | null>(null);
  const [icloudFolder, setIcloudFolder] = useState<string | null | undefined>(undefined);
  const [aiChoice, setAiChoice] = useState<AiChoice>("none");
  const [apiKey, setApiKey] = useState("");
  const aiTouched = useRef(false);
  const isMac = services.isMac();

  useEffect(() => {
    let live = true;
    services.connection.readGoogleDriveEmail().then(
      (email) => live && setGoogleAccount(email),
      () => undefined,
    );
    services.readAiKey().then(
      (key) => live && key && !aiTouched.current && setAiChoice(key.provider),
      () => undefined,
    );
    if (isMac) {
      services.icloudFolderPath().then(
        (folder) => live && setIcloudFolder(folder),
        () => live && setIcloudFolder(null),
      );
    }
    return () => {
      live = false;
    };
  }, [services, isMac]);

  const checkIn = useQuery(extensionCheckInQuery(services.extensionFiles));
  const icloudUnavailable = icloudUnavailableReason(isMac, icloudFolder);
  const googleDriveUnavailable = (services.googleDriveAvailable?.() ?? true) ? null : googleDriveUnavailableInBuild;

  const save = useCallback(
    (method: SyncMethod) => {
      services.writeSyncMethod(method);
      setSavedMethod(method);
    },
    [services],
  );

  const onChoose = useCallback(
    (choice: SyncChoice) => {
      if (choice === "icloud" && icloudUnavailable) return;
      if (choice === "google-drive" && googleDriveUnavailable) return;
      setPickedOff(choice === "off");
      // A sign-in's problem belongs to Google Drive: another choice puts it away.
      if (choice !== "google-drive") setGoogleProblem(null);
      if (choice === "google-drive" && !googleAccount) {
        setGoogleProblem(null);
        setConnecting(true);
        services.connection
          .connectGoogleDrive()
          .then(
            (connected) => {
              if (!connected) return;
              setGoogleAccount(connected.email);
              save("google-drive");
            },
            (error: unknown) => setGoogleProblem(messageOf(error)),
          )
          .finally(() => setConnecting(false));
        return;
      }
      save(choice);
    },
    [googleAccount, googleDriveUnavailable, icloudUnavailable, save, services],
  );

  const onCancelGoogleDrive = useCallback(() => {
    services.connection.cancelGoogleDriveConnection();
    setGoogleProblem(null);
  }, [services]);

  const onConfirm = useCallback(async () => {
    const key = aiKeyToStore(aiChoice, apiKey);
    if (!key) return;
    await services.saveAiKey(key.provider, key.apiKey);
    void queryClient.invalidateQueries({ queryKey: AI_KEY_QUERY_KEY });
  }, [aiChoice, apiKey, queryClient, services]);

  return {
    browser: { connected: extensionConnected(checkIn.data), onAdd: () => void services.openExtensionStore().catch(() => undefined) },
    sync: {
      choice: shownSyncChoice(savedMethod, pickedOff, connecting),
      googleAccount,
      connectingGoogleDrive: connecting,
      googleDriveProblem: googleProblem,
      googleDriveUnavailable,
      icloudUnavailable,
      onChoose,
      onCancelGoogleDrive,
    },
    ai: {
      choice: aiChoice,
      apiKey,
      onChoose: (choice) => {
        aiTouched.current = true;
        setAiChoice(choice);
      },
      onApiKeyChange: setApiKey,
      onConfirm,
    },
  };
}
