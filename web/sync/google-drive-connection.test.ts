// The Google Drive sign-in through the real loopback commands and secret store of the test
// host (its own D-Bus session and keyring), a stand-in browser and a stand-in token endpoint.
import { afterAll, beforeAll, beforeEach, describe, expect, test, vi } from "vitest";
import { fetch as shellFetch, invoke, setShellTransport } from "../pages/shell";
import { FakeDrive, FakeTokenEndpoint } from "../test/google-drive-server";
import { useTestHost } from "../test/library-fixture";
import {
  GoogleDriveConnection,
  googleDriveAccessLost,
  googleDriveNotConnected,
  googleDriveRefused,
  googleNoRefreshToken,
  googleSignInUnfinished,
  type GoogleDriveConnectionOptions,
  type GoogleDriveTokens,
} from "./google-drive-connection";
import { GoogleDriveRemote } from "./google-drive-remote";
import { googleDriveUnavailableInBuild } from "./google-drive-settings";

const keyring = useTestHost({ secretStore: true });
const tokens = new FakeTokenEndpoint();
const AUTHORIZE = "https://accounts.example.test/o/oauth2/v2/auth";

interface BrowserVisit {
  authorization: URL;
  page: string;
}

// The browser stand-in: reads the authorisation address, has the token endpoint issue a code
// for its challenge, and comes back to the redirect address with what `answer` says.
type BrowserAnswer = (params: URLSearchParams) => Record<string, string> | "never";
let browserAnswer: BrowserAnswer;
let visits: BrowserVisit[];
let calls: string[];
let clock: number;

function visit(url: string): Promise<void> {
  const authorization = new URL(url);
  calls.push("open");
  const params = authorization.searchParams;
  const answer = browserAnswer(params);
  if (answer === "never") return Promise.resolve();
  tokens.codes.set("code-1", { challenge: params.get("code_challenge")!, redirectUri: params.get("redirect_uri")! });
  // The browser returns after the opener has answered.
  setTimeout(() => {
    const back = new URL(params.get("redirect_uri")!);
    for (const [key, value] of Object.entries(answer)) back.searchParams.set(key, value);
    void fetch(back).then(async (response) => visits.push({ authorization, page: await response.text() }));
  }, 20);
  return Promise.resolve();
}

function connection(overrides: Partial<GoogleDriveConnectionOptions> = {}): GoogleDriveConnection {
  return new GoogleDriveConnection({
    invoke: (command, args) => {
      calls.push(command);
      return invoke(command, args);
    },
    openUrl: visit,
    fetch: (input, init) => shellFetch(input, init),
    endpoints: () => ({ authorization: AUTHORIZE, token: tokens.url, driveApi: "http://127.0.0.1:1" }),
    client: () => ({ clientId: "test-client.apps", clientSecret: "test-secret" }),
    now: () => clock,
    ...overrides,
  });
}

const granted: BrowserAnswer = (params) => ({ state: params.get("state")!, code: "code-1", scope: "email" });

async function stored(): Promise<GoogleDriveTokens | null> {
  const text = await invoke<string | null>("read_secret", { name: "google-drive" });
  return text ? (JSON.parse(text) as GoogleDriveTokens) : null;
}

async function store(value: GoogleDriveTokens): Promise<void> {
  await invoke("write_secret", { name: "google-drive", value: JSON.stringify(value) });
}

beforeAll(() => tokens.start());
afterAll(() => tokens.close());
beforeEach(async () => {
  setShellTransport({ kind: "test-host", url: keyring.url });
  await invoke("delete_secret", { name: "google-drive" });
  tokens.requests.length = 0;
  tokens.codes.clear();
  tokens.status = 200;
  tokens.withRefreshToken = true;
  tokens.email = "someone@example.com";
  tokens.refreshDelayMs = 0;
  browserAnswer = granted;
  visits = [];
  calls = [];
  clock = Date.parse("2026-03-01T10:00:00Z");
});

describe("connecting", () => {
  test("a full sign-in asks in order, checks the verifier and stores the tokens as the google-drive secret", async () => {
    await expect(connection().connectGoogleDrive()).resolves.toEqual({ email: "someone@example.com" });

    const { authorization, page } = visits[0];
    expect(authorization.origin + authorization.pathname).toBe(AUTHORIZE);
    const params = authorization.searchParams;
    expect([...params.keys()]).toEqual([
      "client_id",
      "redirect_uri",
      "response_type",
      "scope",
      "code_challenge",
      "code_challenge_method",
      "state",
      "access_type",
      "prompt",
    ]);
    expect(params.get("client_id")).toBe("test-client.apps");
    expect(params.get("redirect_uri")).toMatch(/^http:\/\/127\.0\.0\.1:\d+$/);
    expect(params.get("response_type")).toBe("code");
    expect(params.get("scope")).toBe("openid email https://www.googleapis.com/auth/drive.file");
    expect(params.get("code_challenge")).toMatch(/^[A-Za-z0-9_-]{43}$/);
    expect(params.get("code_challenge_method")).toBe("S256");
    expect(params.get("state")).toMatch(/^[A-Za-z0-9_-]{43}$/);
    expect(params.get("access_type")).toBe("offline");
    expect(params.get("prompt")).toBe("consent");
    expect(page).toContain("You're connected.");
    expect(new TextEncoder().encode(page).length).toBe(277);

    const [exchange] = tokens.requests;
    expect(exchange.contentType).toBe("application/x-www-form-urlencoded");
    expect([...exchange.form.keys()]).toEqual(["client_id", "client_secret", "grant_type", "code", "code_verifier", "redirect_uri"]);
    expect(exchange.form.get("code_verifier")).toMatch(/^[A-Za-z0-9_-]{43}$/);
    expect(exchange.form.get("redirect_uri")).toBe(params.get("redirect_uri"));

    expect(await stored()).toEqual({
      refreshToken: "refresh-1",
      accessToken: expect.stringMatching(/^access-/),
      expiresAt: "2026-03-01T11:00:00.000Z",
      email: "someone@example.com",
    });
  });

  test("the wait for the redirect is under way before the browser opens", async () => {
    await connection().connectGoogleDrive();
    expect(calls.slice(0, 3)).toEqual(["listen_for_oauth_redirect", "wait_for_oauth_redirect", "open"]);
  });

  test("an ID token without a readable e-mail stores null", async () => {
    tokens.email = null;
    await expect(connection().connectGoogleDrive()).resolves.toEqual({ email: null });
    expect((await stored())?.email).toBeNull();
  });

  test.each<[string, BrowserAnswer, string, boolean]>([
    ["a wrong state", () => ({ state: "forged", code: "code-1" }), googleSignInUnfinished, true],
    ["access_denied", (p) => ({ state: p.get("state")!, error: "access_denied" }), googleDriveRefused, false],
    ["another error", (p) => ({ state: p.get("state")!, error: "server_error" }), googleSignInUnfinished, false],
    ["no code", (p) => ({ state: p.get("state")! }), googleSignInUnfinished, false],
  ])("a redirect with %s rejects and stores nothing", async (_what, answer, message, connectedPage) => {
    browserAnswer = answer;
    const error = await connection().connectGoogleDrive().catch((e: unknown) => e as Error);
    expect(error).toMatchObject({ name: "GoogleDriveConnectionError", message });
    expect(visits[0].page.includes("You're connected.")).toBe(connectedPage);
    expect(tokens.requests).toHaveLength(0);
    expect(await stored()).toBeNull();
  });

  test("an answer without a refresh token doesn't connect", async () => {
    tokens.withRefreshToken = false;
    await expect(connection().connectGoogleDrive()).rejects.toThrow(googleNoRefreshToken);
    expect(await stored()).toBeNull();
  });

  test("a refused code exchange says access was lost", async () => {
    tokens.status = 400;
    await expect(connection().connectGoogleDrive()).rejects.toThrow(googleDriveAccessLost);
  });

  test("cancel before the browser returns resolves null and stores nothing", async () => {
    browserAnswer = () => "never";
    const signIn = connection();
    const connecting = signIn.connectGoogleDrive();
    // The browser was opened: the sign-in waits for its return.
    await vi.waitFor(() => expect(calls).toContain("open"));
    signIn.cancelGoogleDriveConnection();
    await expect(connecting).resolves.toBeNull();
    expect(await stored()).toBeNull();
  });

  test("cancel while the listener is being made: no browser, the listener is cancelled once it exists, null", async () => {
    let release!: () => void;
    const held = new Promise<void>((done) => (release = done));
    const cancelled: unknown[] = [];
    const signIn = connection({
      invoke: async (command, args) => {
        calls.push(command);
        if (command === "listen_for_oauth_redirect") await held;
        if (command === "cancel_oauth_redirect") cancelled.push(args?.port);
        return invoke(command, args);
      },
    });
    const connecting = signIn.connectGoogleDrive();
    await Promise.resolve();
    signIn.cancelGoogleDriveConnection();
    release();
    await expect(connecting).resolves.toBeNull();
    expect(calls).not.toContain("open");
    expect(calls).not.toContain("wait_for_oauth_redirect");
    await expect.poll(() => cancelled.length).toBe(1);
    expect(typeof cancelled[0]).toBe("number");
    expect(await stored()).toBeNull();
  });

  test("cancel while the code is being exchanged: null, and nothing is stored", async () => {
    let reached!: () => void;
    const exchanging = new Promise<void>((done) => (reached = done));
    let release!: () => void;
    const held = new Promise<void>((done) => (release = done));
    const signIn = connection({
      fetch: async (input, init) => {
        reached();
        await held;
        return shellFetch(input, init);
      },
    });
    const connecting = signIn.connectGoogleDrive();
    await exchanging;
    signIn.cancelGoogleDriveConnection();
    release();
    await expect(connecting).resolves.toBeNull();
    expect(tokens.requests).toHaveLength(1);
    expect(await stored()).toBeNull();
  });

  test("a second Connect gives up the first sign-in's port", async () => {
    const signIn = connection();
    browserAnswer = () => "never";
    const first = signIn.connectGoogleDrive();
    await new Promise((resolve) => setTimeout(resolve, 100));
    browserAnswer = granted;
    const second = signIn.connectGoogleDrive();
    await expect(first).resolves.toBeNull();
    await expect(second).resolves.toEqual({ email: "someone@example.com" });
  });

  test("a build without an OAuth client says Google Drive isn't available and opens no port", async () => {
    await expect(connection({ client: () => null }).connectGoogleDrive()).rejects.toThrow(googleDriveUnavailableInBuild);
    expect(calls).toEqual([]);
  });
});

describe("the access token", () => {
  const base: GoogleDriveTokens = {
    refreshToken: "refresh-1",
    accessToken: "access-stored",
    expiresAt: "",
    email: "someone@example.com",
  };
  const expiringIn = (ms: number) => new Date(clock + ms).toISOString();

  test("one with two minutes left is used unchanged", async () => {
    await store({ ...base, expiresAt: expiringIn(120_000) });
    await expect(connection().readGoogleDriveAccessToken()).resolves.toBe("access-stored");
    expect(tokens.requests).toHaveLength(0);
  });

  test("one with 30 seconds left is refreshed, and only the access token and its time change", async () => {
    await store({ ...base, expiresAt: expiringIn(30_000) });
    const fresh = await connection().readGoogleDriveAccessToken();
    expect(fresh).toMatch(/^access-\d+$/);
    const [refresh] = tokens.requests;
    expect([...refresh.form.entries()]).toEqual([
      ["client_id", "test-client.apps"],
      ["client_secret", "test-secret"],
      ["grant_type", "refresh_token"],
      ["refresh_token", "refresh-1"],
    ]);
    expect(await stored()).toEqual({ ...base, accessToken: fresh, expiresAt: expiringIn(3_600_000) });
  });

  test("callers at the same time share one refresh", async () => {
    await store({ ...base, expiresAt: expiringIn(0) });
    tokens.refreshDelayMs = 100;
    const signIn = connection();
    const answers = await Promise.all([1, 2, 3, 4].map(() => signIn.readGoogleDriveAccessToken()));
    expect(new Set(answers).size).toBe(1);
    expect(tokens.requests).toHaveLength(1);
  });

  test("a sign-out during a refresh isn't undone by it", async () => {
    await store({ ...base, expiresAt: expiringIn(0) });
    tokens.refreshDelayMs = 200;
    const reading = connection().readGoogleDriveAccessToken();
    await new Promise((resolve) => setTimeout(resolve, 50));
    await connection().disconnectGoogleDrive();
    await expect(reading).rejects.toThrow(googleDriveNotConnected);
    expect(await stored()).toBeNull();
  });

  test("a refused refresh says access was lost", async () => {
    await store({ ...base, expiresAt: expiringIn(0) });
    tokens.status = 400;
    await expect(connection().readGoogleDriveAccessToken()).rejects.toThrow(googleDriveAccessLost);
  });

  test.each([
    ["no secret", null],
    ["a secret that isn't JSON", "not json"],
    ["a secret of another shape", JSON.stringify({ token: "x" })],
  ])("%s reads as not connected", async (_what, value) => {
    if (value !== null) await invoke("write_secret", { name: "google-drive", value });
    const error = await connection().readGoogleDriveAccessToken().catch((e: unknown) => e as Error);
    expect(error).toMatchObject({ name: "GoogleDriveConnectionError", message: googleDriveNotConnected });
  });

  test("the stored e-mail is read, and disconnecting removes the secret", async () => {
    await store({ ...base, expiresAt: expiringIn(120_000) });
    const signIn = connection();
    await expect(signIn.readGoogleDriveEmail()).resolves.toBe("someone@example.com");
    await expect(signIn.readGoogleDriveAccount()).resolves.toEqual({ email: "someone@example.com" });
    await signIn.disconnectGoogleDrive();
    await expect(signIn.readGoogleDriveEmail()).resolves.toBeNull();
    await expect(signIn.readGoogleDriveAccount()).resolves.toBeNull();
  });

  test("a sign-in stored without an e-mail still reads as an account", async () => {
    await store({ ...base, email: null, expiresAt: expiringIn(120_000) });
    await expect(connection().readGoogleDriveAccount()).resolves.toEqual({ email: null });
  });
});

describe("a sync run's requests", () => {
  const drive = new FakeDrive();
  beforeAll(() => drive.start());
  afterAll(() => drive.close());

  test("a token refreshed in the middle of a run is used by the requests after it", async () => {
    drive.reset();
    await store({ refreshToken: "refresh-1", accessToken: "token-1", expiresAt: new Date(clock + 120_000).toISOString(), email: null });
    const signIn = connection();
    const cloud = new GoogleDriveRemote({
      fetch: (input, init) => shellFetch(input, init),
      accessToken: () => signIn.readGoogleDriveAccessToken(),
      apiOrigin: drive.origin,
    });
    await cloud.upload("items/a/item.json", new TextEncoder().encode("a"));
    const before = drive.calls.length;
    clock += 90_000;
    // The next token the endpoint issues is the one the Drive accepts from now on.
    drive.validTokens.clear();
    drive.validTokens.add(`access-${tokens.accessTokens + 1}`);
    await cloud.upload("items/b/item.json", new TextEncoder().encode("b"));
    expect(drive.calls.slice(0, before).every((c) => c.token === "token-1")).toBe(true);
    expect(drive.calls.slice(before).every((c) => c.token === `access-${tokens.accessTokens}`)).toBe(true);
    expect(tokens.requests.filter((r) => r.form.get("grant_type") === "refresh_token")).toHaveLength(1);
  });
});
