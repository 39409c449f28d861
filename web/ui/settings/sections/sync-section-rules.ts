// The sync section's rules: the status shown (or its placeholder while the main window has not
// answered a change of method), the badge and status texts, and the Google Drive and iCloud
// rows. Framework-free.
import dayjs from "dayjs";
import type { SyncMethod, SyncStateName, SyncStatus } from "../../../sync/sync-status";

export type Cloud = Exclude<SyncMethod, "off">;

export const CLOUD_NAMES: Record<Cloud, string> = { "google-drive": "Google Drive", icloud: "iCloud" };
export const CLOUD_MARKS: Record<Cloud, string> = { "google-drive": "/brand/google-drive-mark.svg", icloud: "/brand/icloud-mark.svg" };

// The status of the section's method: the one received when it is for that method, else the placeholder.
export function shownSyncStatus(received: SyncStatus | null, method: SyncMethod): SyncStatus {
  if (received && received.method === method) return received;
  return { method, state: method === "off" ? "off" : "syncing", lastSyncedAt: null, problem: null };
}

export type SyncBadge = { label: string; spinner: boolean };

export function syncBadge(state: SyncStateName): SyncBadge {
  switch (state) {
    case "syncing":
      return { label: "Syncing", spinner: true };
    case "offline":
      return { label: "Offline", spinner: false };
    case "failed":
      return { label: "Needs a look", spinner: false };
    default:
      return { label: "Up to date", spinner: false };
  }
}

export function syncStatusText(status: SyncStatus): { text: string; destructive: boolean } {
  switch (status.state) {
    case "failed":
      return { text: status.problem || "Sync didn't finish. Press Sync now to try again.", destructive: true };
    case "offline":
      return { text: "Changes wait on this computer until you're back online.", destructive: false };
    case "syncing":
      return { text: "Bringing your library up to date.", destructive: false };
    default:
      return {
        text: status.lastSyncedAt === null ? "Syncs when Quarn opens, or press Sync now." : `Last synced at ${dayjs(status.lastSyncedAt).format("h:mm A")}.`,
        destructive: false,
      };
  }
}

// The stored Google sign-in: null when none is stored.
export interface GoogleAccount {
  email: string | null;
}

export type GoogleConnecting = { state: "idle" } | { state: "connecting" } | { state: "failed"; message: string };

export interface GoogleRowView {
  detail: string;
  destructive: boolean;
  // Dimmed with no button: the build has no Google client.
  unavailable: boolean;
  signOut: boolean;
  // The main button's label, or null while connecting (a spinner and "Cancel" stand there).
  button: string | null;
  waiting: boolean;
}

export function googleRow(
  account: GoogleAccount | null,
  connecting: GoogleConnecting,
  cloudActive: boolean,
  available: boolean,
  unavailableText: string,
): GoogleRowView {
  if (!available) return { detail: unavailableText, destructive: false, unavailable: true, signOut: false, button: null, waiting: false };
  if (account && connecting.state === "idle") {
    return {
      detail: account.email ? `Signed in as ${account.email}` : "Connected",
      destructive: false,
      unavailable: false,
      signOut: true,
      button: cloudActive ? "Switch" : "Turn on",
      waiting: false,
    };
  }
  if (connecting.state === "connecting") {
    return { detail: "Finish signing in to Google in your browser.", destructive: false, unavailable: false, signOut: false, button: null, waiting: true };
  }
  if (connecting.state === "failed") {
    return { detail: connecting.message, destructive: true, unavailable: false, signOut: false, button: "Try again", waiting: false };
  }
  return {
    detail: "Works on Mac, Windows, iPhone and Android.",
    destructive: false,
    unavailable: false,
    signOut: false,
    button: cloudActive ? "Switch" : "Connect",
    waiting: false,
  };
}

export interface ICloudRowView {
  detail: string;
  unavailable: boolean;
  button: string | null;
}

// iCloud needs its Drive folder. Off a Mac it is there only when a stand-in folder is set.
export function icloudRow(platform: string | null, folder: string | null, cloudActive: boolean): ICloudRowView {
  const onMac = (platform ?? "").includes("Mac");
  if (folder === null) {
    return {
      detail: onMac ? "Sign in to iCloud and turn on iCloud Drive in System Settings to use it." : "Only on Mac and iPhone. Use Google Drive on Windows.",
      unavailable: true,
      button: null,
    };
  }
  return { detail: "Mac and iPhone, with your Apple ID. No sign-in.", unavailable: false, button: cloudActive ? "Switch" : "Use iCloud" };
}

export function activeCloudDetail(method: Cloud, account: GoogleAccount | null): string {
  if (method === "icloud") return "Your Apple ID";
  return account?.email ?? "Connected";
}

// The clouds of the second group, in their order, without the active one.
export function otherClouds(method: SyncMethod): Cloud[] {
  return (["google-drive", "icloud"] as const).filter((cloud) => cloud !== method);
}
