import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { googleRow, icloudRow, otherClouds, shownSyncStatus, syncBadge, syncStatusText } from "./sync-section-rules";

const unavailable = "Google Drive isn't available in this build of Quarn.";

describe("shownSyncStatus", () => {
  test("a status for another method gives the placeholder", () => {
    const synced = { method: "icloud", state: "synced", lastSyncedAt: 5, problem: null } as const;
    expect(shownSyncStatus(synced, "google-drive")).toEqual({ method: "google-drive", state: "syncing", lastSyncedAt: null, problem: null });
    expect(shownSyncStatus(null, "off")).toEqual({ method: "off", state: "off", lastSyncedAt: null, problem: null });
    expect(shownSyncStatus(synced, "icloud")).toBe(synced);
  });
});

test.each([
  ["off", "Up to date", false],
  ["synced", "Up to date", false],
  ["offline", "Offline", false],
  ["failed", "Needs a look", false],
  ["syncing", "Syncing", true],
] as const)("the badge of %s", (state, label, spinner) => {
  expect(syncBadge(state)).toEqual({ label, spinner });
});

describe("syncStatusText", () => {
  const zone = process.env.TZ;
  beforeAll(() => {
    process.env.TZ = "UTC";
  });
  afterAll(() => {
    if (zone === undefined) delete process.env.TZ;
    else process.env.TZ = zone;
  });
  test.each([
    [{ state: "failed", problem: "Google Drive isn't connected. Connect it in Settings › Sync." }, "Google Drive isn't connected. Connect it in Settings › Sync.", true],
    [{ state: "failed", problem: null }, "Sync didn't finish. Press Sync now to try again.", true],
    [{ state: "offline", problem: null }, "Changes wait on this computer until you're back online.", false],
    [{ state: "syncing", problem: null }, "Bringing your library up to date.", false],
    [{ state: "synced", problem: null, lastSyncedAt: null }, "Syncs when Quarn opens, or press Sync now.", false],
    [{ state: "off", problem: null, lastSyncedAt: Date.UTC(2026, 0, 5, 14, 7) }, "Last synced at 2:07 PM.", false],
    [{ state: "synced", problem: null, lastSyncedAt: Date.UTC(2026, 0, 5, 0, 30) }, "Last synced at 12:30 AM.", false],
  ] as const)("%o", (status, text, destructive) => {
    expect(syncStatusText({ method: "google-drive", lastSyncedAt: null, ...status })).toEqual({ text, destructive });
  });
});

describe("the Google Drive row, by connection and active cloud", () => {
  test.each([
    ["no account, none active", null, { state: "idle" }, false, { detail: "Works on Mac, Windows, iPhone and Android.", button: "Connect", signOut: false, waiting: false, destructive: false }],
    ["no account, a cloud active", null, { state: "idle" }, true, { detail: "Works on Mac, Windows, iPhone and Android.", button: "Switch" }],
    ["connecting", null, { state: "connecting" }, false, { detail: "Finish signing in to Google in your browser.", button: null, waiting: true }],
    ["failed", null, { state: "failed", message: "Google's sign-in didn't finish. Try again." }, true, { detail: "Google's sign-in didn't finish. Try again.", button: "Try again", destructive: true }],
    ["signed in, none active", { email: "a@example.com" }, { state: "idle" }, false, { detail: "Signed in as a@example.com", button: "Turn on", signOut: true }],
    ["signed in, a cloud active", { email: "a@example.com" }, { state: "idle" }, true, { detail: "Signed in as a@example.com", button: "Switch", signOut: true }],
    ["signed in, connecting again", { email: "a@example.com" }, { state: "connecting" }, true, { detail: "Finish signing in to Google in your browser.", waiting: true, signOut: false }],
    ["signed in, a failed reconnect", { email: "a@example.com" }, { state: "failed", message: "m" }, false, { detail: "m", button: "Try again", signOut: false }],
  ] as const)("%s", (_case, account, connecting, active, view) => {
    expect(googleRow(account, connecting, active, true, unavailable)).toMatchObject({ unavailable: false, ...view });
  });

  test("a build without Google's client dims the row with its sentence", () => {
    expect(googleRow(null, { state: "idle" }, false, false, unavailable)).toEqual({
      detail: unavailable,
      destructive: false,
      unavailable: true,
      signOut: false,
      button: null,
      waiting: false,
    });
  });
});

test.each([
  ["linux", null, false, "Only on Mac and iPhone. Use Google Drive on Windows.", true, null],
  ["MacIntel", null, false, "Sign in to iCloud and turn on iCloud Drive in System Settings to use it.", true, null],
  ["linux", "/tmp/icloud", false, "Mac and iPhone, with your Apple ID. No sign-in.", false, "Use iCloud"],
  ["linux", "/tmp/icloud", true, "Mac and iPhone, with your Apple ID. No sign-in.", false, "Switch"],
] as const)("the iCloud row on %s with folder %s (a cloud active: %s)", (platform, folder, active, detail, dimmed, button) => {
  expect(icloudRow(platform, folder, active)).toEqual({ detail, unavailable: dimmed, button });
});

test("the second group leaves out the active cloud", () => {
  expect(otherClouds("off")).toEqual(["google-drive", "icloud"]);
  expect(otherClouds("icloud")).toEqual(["google-drive"]);
  expect(otherClouds("google-drive")).toEqual(["icloud"]);
});
