// Where Google Drive's sign-in and API live, and this build's OAuth desktop client. The
// endpoints are window settings with Google's addresses as defaults, so tests and other
// set-ups can point them elsewhere. The client id and secret are never kept in the
// repository: a build gives them (VITE_QUARN_GOOGLE_CLIENT_ID, VITE_QUARN_GOOGLE_CLIENT_SECRET)
// or the settings "quarn.google-client-id" and "quarn.google-client-secret" do.
import { z } from "zod";
import { localSetting, type LocalSettingHost } from "../ui/appearance/local-setting";

// Said by the sync settings' Google Drive choice, the onboarding's sync choice and the
// sign-in when this build has no OAuth client.
export const googleDriveUnavailableInBuild = "Google Drive isn't available in this build of Quarn.";

export const GOOGLE_DRIVE_SCOPES = ["openid", "email", "https://www.googleapis.com/auth/drive.file"] as const;

export const GOOGLE_ENDPOINT_SETTINGS = {
  authorization: { key: "quarn.google-authorization-endpoint", fallback: "https://accounts.google.com/o/oauth2/v2/auth" },
  token: { key: "quarn.google-token-endpoint", fallback: "https://oauth2.googleapis.com/token" },
  driveApi: { key: "quarn.google-drive-api-origin", fallback: "https://www.googleapis.com" },
} as const;

export const GOOGLE_CLIENT_SETTINGS = {
  clientId: "quarn.google-client-id",
  clientSecret: "quarn.google-client-secret",
} as const;

export interface GoogleEndpoints {
  authorization: string;
  token: string;
  // The Drive API's origin (scheme, host and port).
  driveApi: string;
}

export interface GoogleClient {
  clientId: string;
  clientSecret: string;
}

const addressSchema = z.string().refine((value) => {
  try {
    return ["https:", "http:"].includes(new URL(value).protocol);
  } catch {
    return false;
  }
});

export function readGoogleEndpoints(host?: LocalSettingHost): GoogleEndpoints {
  const read = (name: keyof GoogleEndpoints) => {
    const { key, fallback } = GOOGLE_ENDPOINT_SETTINGS[name];
    return localSetting(key, addressSchema, fallback, host).read();
  };
  return { authorization: read("authorization"), token: read("token"), driveApi: new URL(read("driveApi")).origin };
}

function buildValue(name: "VITE_QUARN_GOOGLE_CLIENT_ID" | "VITE_QUARN_GOOGLE_CLIENT_SECRET"): string {
  const env = (import.meta as { env?: Record<string, string | undefined> }).env;
  return env?.[name]?.trim() ?? "";
}

// The build's client, or null when it has none (then Google Drive isn't offered).
export function readGoogleClient(host?: LocalSettingHost): GoogleClient | null {
  const text = z.string();
  const clientId =
    localSetting(GOOGLE_CLIENT_SETTINGS.clientId, text, "", host).read().trim() || buildValue("VITE_QUARN_GOOGLE_CLIENT_ID");
  const clientSecret =
    localSetting(GOOGLE_CLIENT_SETTINGS.clientSecret, text, "", host).read().trim() ||
    buildValue("VITE_QUARN_GOOGLE_CLIENT_SECRET");
  return clientId && clientSecret ? { clientId, clientSecret } : null;
}

export function isGoogleDriveAvailable(host?: LocalSettingHost): boolean {
  return readGoogleClient(host) !== null;
}
