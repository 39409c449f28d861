// The integrations section's texts from the extension's last check-in.
import dayjs from "dayjs";
import relativeTime from "dayjs/plugin/relativeTime";

dayjs.extend(relativeTime);

export const EXTENSION_INVITATION = "Save the page you're on, a picture, or a post you bookmark on X, straight into this library.";
export const X_IMPORT_CONNECTED = "Import every post you've bookmarked on X, through your own signed-in Chrome.";
export const X_IMPORT_WAITING = "Add Quarn for Chrome first: it reads your bookmarks in your own signed-in browser.";

export interface IntegrationsState {
  connected: boolean;
  extensionLine: string;
  importLine: string;
}

// `lastSeenAt` is the heartbeat's Unix milliseconds, or null without one.
export function integrationsState(lastSeenAt: number | null, now: number): IntegrationsState {
  if (lastSeenAt === null) return { connected: false, extensionLine: EXTENSION_INVITATION, importLine: X_IMPORT_WAITING };
  const extensionLine = lastSeenAt === 0 ? "Connected" : `Connected · checked in ${dayjs(lastSeenAt).from(now)}`;
  return { connected: true, extensionLine, importLine: X_IMPORT_CONNECTED };
}
