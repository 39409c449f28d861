// Google Drive sign-in: an OAuth authorisation-code flow with PKCE (S256) and a loopback
// redirect on 127.0.0.1, the tokens kept as the secret "google-drive", and the access token
// for every Drive request, refreshed when less than a minute of it is left.
import { z } from "zod";
import { deleteStoredSecret, readStoredSecret, writeStoredSecret } from "../library/native-command-bridge";
import { fetch as shellFetch, invoke, openUrl } from "../pages/shell";
import {
  GOOGLE_DRIVE_SCOPES,
  googleDriveUnavailableInBuild,
  readGoogleClient,
  readGoogleEndpoints,
  type GoogleClient,
  type GoogleEndpoints,
} from "./google-drive-settings";

export const googleDriveNotConnected = "Google Drive isn't connected. Connect it in Settings › Sync.";
export const googleDriveAccessLost = "Quarn lost access to your Google Drive. Connect it again in Settings › Sync.";
export const googleDriveRefused = "Google Drive wasn't connected. You can connect it any time.";
export const googleSignInUnfinished = "Google's sign-in didn't finish. Try again.";
export const googleNoRefreshToken = "Google didn't let Quarn stay connected. Try again.";

const REFRESH_MARGIN_MS = 60_000;

export class GoogleDriveConnectionError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "GoogleDriveConnectionError";
  }
}

export interface GoogleDriveTokens {
  refreshToken: string;
  accessToken: string;
  expiresAt: string;
  email: string | null;
}

const tokensSchema = z.object({
  refreshToken: z.string(),
  accessToken: z.string(),
  expiresAt: z.string(),
  email: z.string().nullable(),
});

const tokenAnswerSchema = z.object({
  access_token: z.string(),
  expires_in: z.coerce.number(),
  refresh_token: z.string().optional(),
  id_token: z.string().optional(),
});
type TokenAnswer = z.infer<typeof tokenAnswerSchema>;

export interface GoogleDriveConnectionOptions {
  invoke: <T>(command: string, args?: Record<string, unknown>) => Promise<T>;
  openUrl: (url: string) => Promise<void>;
  fetch: (input: string, init?: RequestInit) => Promise<Response>;
  readSecret: () => Promise<unknown>;
  writeSecret: (tokens: GoogleDriveTokens) => Promise<void>;
  deleteSecret: () => Promise<void>;
  endpoints: () => GoogleEndpoints;
  client: () => GoogleClient | null;
  randomBytes: (length: number) => Uint8Array;
  now: () => number;
}

export function base64Url(bytes: Uint8Array): string {
  let binary = "";
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

export async function codeChallenge(verifier: string): Promise<string> {
  const digest = await crypto.subtle.digest("SHA-256", new TextEncoder().encode(verifier));
  return base64Url(new Uint8Array(digest));
}

// The e-mail address in an ID token's payload, or null.
export function emailFromIdToken(idToken: string | undefined): string | null {
  try {
    const payload = idToken?.split(".")[1];
    if (!payload) return null;
    const base64 = payload.replace(/-/g, "+").replace(/_/g, "/");
    const padded = base64 + "=".repeat((4 - (base64.length % 4)) % 4);
    const bytes = Uint8Array.from(atob(padded), (c) => c.charCodeAt(0));
    const email = (JSON.parse(new TextDecoder().decode(bytes)) as { email?: unknown }).email;
    return typeof email === "string" ? email : null;
  } catch {
    return null;
  }
}

function messageOf(error: unknown): string {
  return typeof error === "string" ? error : error instanceof Error ? error.message : String(error);
}

const pageOptions: GoogleDriveConnectionOptions = {
  invoke: (command, args) => invoke(command, args),
  openUrl: (url) => openUrl(url),
  fetch: (input, init) => shellFetch(input, init),
  readSecret: () => readStoredSecret("google-drive"),
  writeSecret: (tokens) => writeStoredSecret("google-drive", tokens),
  deleteSecret: () => deleteStoredSecret("google-drive"),
  endpoints: () => readGoogleEndpoints(),
  client: () => readGoogleClient(),
  randomBytes: (length) => crypto.getRandomValues(new Uint8Array(length)),
  now: () => Date.now(),
};

export class GoogleDriveConnection {
  private readonly options: GoogleDriveConnectionOptions;
  // The sign-in under way: whether Cancel was pressed, and its port once the listener exists.
  private pending: { cancelled: boolean; port: number | null } | null = null;
  private refreshing: Promise<string> | null = null;

  constructor(options: Partial<GoogleDriveConnectionOptions> = {}) {
    this.options = { ...pageOptions, ...options };
  }

  private requireClient(): GoogleClient {
    const client = this.options.client();
    if (!client) throw new GoogleDriveConnectionError(googleDriveUnavailableInBuild);
    return client;
  }

  // The account's e-mail address once connected; null when the sign-in was cancelled, whatever
  // stage it had reached: getting the listener ready, waiting for the browser, or exchanging
  // the code (then nothing is stored).
  async connectGoogleDrive(): Promise<{ email: string | null } | null> {
    const client = this.requireClient();
    // A second Connect gives up the earlier sign-in.
    this.cancelGoogleDriveConnection();
    const attempt: { cancelled: boolean; port: number | null } = { cancelled: false, port: null };
    this.pending = attempt;
    try {
      return await this.signIn(client, attempt);
    } finally {
      if (this.pending === attempt) this.pending = null;
    }
  }

  private async signIn(client: GoogleClient, attempt: { cancelled: boolean; port: number | null }): Promise<{ email: string | null } | null> {
    const { invoke: call } = this.options;
    let port: number;
    try {
      port = await call<number>("listen_for_oauth_redirect");
    } catch (error) {
      if (attempt.cancelled) return null;
      throw new GoogleDriveConnectionError(messageOf(error));
    }
    attempt.port = port;
    const cancelListener = () => call("cancel_oauth_redirect", { port }).catch(() => undefined);
    if (attempt.cancelled) {
      void cancelListener();
      return null;
    }
    const redirectUri = `http://127.0.0.1:${port}`;
    const verifier = base64Url(this.options.randomBytes(32));
    const state = base64Url(this.options.randomBytes(32));
    const challenge = await codeChallenge(verifier);
    const query = new URLSearchParams([
      ["client_id", client.clientId],
      ["redirect_uri", redirectUri],
      ["response_type", "code"],
      ["scope", GOOGLE_DRIVE_SCOPES.join(" ")],
      ["code_challenge", challenge],
      ["code_challenge_method", "S256"],
      ["state", state],
      ["access_type", "offline"],
      ["prompt", "consent"],
    ]);
    const authorization = new URL(this.options.endpoints().authorization);
    authorization.search = query.toString();
    if (attempt.cancelled) {
      void cancelListener();
      return null;
    }

    let target: string | null;
    try {
      // The wait is under way before the browser can come back.
      const waiting = call<string>("wait_for_oauth_redirect", { port });
      waiting.catch(() => undefined);
      await this.options.openUrl(authorization.href).catch((error: unknown) => {
        void cancelListener();
        throw error;
      });
      target = await waiting.then(
        (value) => value,
        (error: unknown) => {
          const text = messageOf(error);
          if (text === "cancelled") return null;
          throw new GoogleDriveConnectionError(text);
        },
      );
    } catch (error) {
      if (attempt.cancelled) return null;
      if (error instanceof GoogleDriveConnectionError) throw error;
      throw new GoogleDriveConnectionError(messageOf(error));
    }
    if (target === null || attempt.cancelled) return null;

    const params = new URL(target, redirectUri).searchParams;
    const code = params.get("code");
    if (params.get("state") !== state || !code) {
      throw new GoogleDriveConnectionError(params.get("error") === "access_denied" ? googleDriveRefused : googleSignInUnfinished);
    }
    const answer = await this.tokenRequest(client, [
      ["grant_type", "authorization_code"],
      ["code", code],
      ["code_verifier", verifier],
      ["redirect_uri", redirectUri],
    ]).catch((error: unknown) => {
      if (attempt.cancelled) return null;
      throw error;
    });
    if (answer === null || attempt.cancelled) return null;
    if (!answer.refresh_token) throw new GoogleDriveConnectionError(googleNoRefreshToken);
    const email = emailFromIdToken(answer.id_token);
    await this.options.writeSecret({
      refreshToken: answer.refresh_token,
      accessToken: answer.access_token,
      expiresAt: this.expiresAt(answer),
      email,
    });
    return { email };
  }

  // Stops the sign-in under way in whatever stage it is; the listener, once it exists, is
  // cancelled on the native side.
  cancelGoogleDriveConnection(): void {
    const attempt = this.pending;
    if (attempt === null) return;
    this.pending = null;
    attempt.cancelled = true;
    if (attempt.port !== null) this.options.invoke("cancel_oauth_redirect", { port: attempt.port }).catch(() => undefined);
  }

  private async readTokens(): Promise<GoogleDriveTokens | null> {
    const stored = await this.options.readSecret();
    const parsed = tokensSchema.safeParse(stored);
    return parsed.success ? parsed.data : null;
  }

  async readGoogleDriveAccessToken(): Promise<string> {
    const tokens = await this.readTokens();
    if (!tokens) throw new GoogleDriveConnectionError(googleDriveNotConnected);
    if (this.options.now() + REFRESH_MARGIN_MS < Date.parse(tokens.expiresAt)) return tokens.accessToken;
    // One refresh at a time; every caller waiting meanwhile gets its token.
    this.refreshing ??= this.refresh(tokens).finally(() => {
      this.refreshing = null;
    });
    return this.refreshing;
  }

  private async refresh(tokens: GoogleDriveTokens): Promise<string> {
    const client = this.requireClient();
    const answer = await this.tokenRequest(client, [
      ["grant_type", "refresh_token"],
      ["refresh_token", tokens.refreshToken],
    ]);
    // Stored only while the sign-in that was refreshed is still the stored one, so a
    // sign-out (or a new sign-in) elsewhere meanwhile is never undone.
    const current = await this.readTokens();
    if (!current) throw new GoogleDriveConnectionError(googleDriveNotConnected);
    if (current.refreshToken !== tokens.refreshToken) return current.accessToken;
    await this.options.writeSecret({ ...current, accessToken: answer.access_token, expiresAt: this.expiresAt(answer) });
    return answer.access_token;
  }

  async readGoogleDriveEmail(): Promise<string | null> {
    return (await this.readTokens())?.email ?? null;
  }

  // The stored sign-in's account, or null when no sign-in is stored.
  async readGoogleDriveAccount(): Promise<{ email: string | null } | null> {
    const tokens = await this.readTokens();
    return tokens ? { email: tokens.email ?? null } : null;
  }

  async disconnectGoogleDrive(): Promise<void> {
    await this.options.deleteSecret();
  }

  private expiresAt(answer: TokenAnswer): string {
    return new Date(this.options.now() + answer.expires_in * 1000).toISOString();
  }

  private async tokenRequest(client: GoogleClient, grant: [string, string][]): Promise<TokenAnswer> {
    const body = new URLSearchParams([["client_id", client.clientId], ["client_secret", client.clientSecret], ...grant]);
    let response: Response;
    try {
      response = await this.options.fetch(this.options.endpoints().token, {
        method: "POST",
        headers: { "Content-Type": "application/x-www-form-urlencoded" },
        body: body.toString(),
      });
    } catch (error) {
      // A request that got no answer keeps the fetch's own text (a network error).
      throw new GoogleDriveConnectionError(messageOf(error));
    }
    if (!response.ok) throw new GoogleDriveConnectionError(googleDriveAccessLost);
    const parsed = tokenAnswerSchema.safeParse(await response.json().catch(() => null));
    if (!parsed.success) throw new GoogleDriveConnectionError(googleDriveAccessLost);
    return parsed.data;
  }
}

// The page's one connection: the settings window's Connect and Disconnect buttons and the
// main window's Drive remote use these.
const pageConnection = new GoogleDriveConnection();
export const connectGoogleDrive = () => pageConnection.connectGoogleDrive();
export const cancelGoogleDriveConnection = () => pageConnection.cancelGoogleDriveConnection();
export const readGoogleDriveAccessToken = () => pageConnection.readGoogleDriveAccessToken();
export const readGoogleDriveEmail = () => pageConnection.readGoogleDriveEmail();
export const readGoogleDriveAccount = () => pageConnection.readGoogleDriveAccount();
export const disconnectGoogleDrive = () => pageConnection.disconnectGoogleDrive();
