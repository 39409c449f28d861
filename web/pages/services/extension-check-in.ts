// Whether the browser extension has been in touch: the native-messaging host writes the time
// of its last contact to ".local/browser-extension.json" in the library folder.
import { queryOptions, useQuery } from "@tanstack/react-query";
import { LibraryFileAccess } from "../../library/native-command-bridge";

export const EXTENSION_CHECK_IN_FILE = ".local/browser-extension.json";
export const EXTENSION_CHECK_IN_INTERVAL_MS = 5_000;

export interface ExtensionCheckIn {
  lastSeenAt: number | null;
  loading: boolean;
}

type TextReader = Pick<LibraryFileAccess, "readText">;

// The time of the last contact in Unix milliseconds, or null for no usable check-in.
export function parseExtensionCheckIn(text: string | null): number | null {
  if (!text) return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof value !== "object" || value === null) return null;
  const lastSeenAt = (value as { lastSeenAt?: unknown }).lastSeenAt;
  return typeof lastSeenAt === "number" ? lastSeenAt : null;
}

export async function readExtensionCheckIn(files: TextReader = new LibraryFileAccess("library")): Promise<number | null> {
  return parseExtensionCheckIn(await files.readText(EXTENSION_CHECK_IN_FILE));
}

// Polls also in the background and offline; a failed read keeps the last answer.
export function extensionCheckInQuery(files?: TextReader) {
  return queryOptions({
    queryKey: ["browser-extension"],
    queryFn: () => readExtensionCheckIn(files),
    refetchInterval: EXTENSION_CHECK_IN_INTERVAL_MS,
    refetchIntervalInBackground: true,
    networkMode: "always",
  });
}

export function useExtensionCheckIn(): ExtensionCheckIn {
  const query = useQuery(extensionCheckInQuery());
  return { lastSeenAt: query.data ?? null, loading: query.isPending };
}
