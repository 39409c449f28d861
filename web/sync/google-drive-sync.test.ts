// Libraries syncing through the stand-in Drive with the Google Drive remote, over the real
// file commands and SQLite of two test hosts; and the remote the main window builds for the
// Google Drive method.
import { afterAll, beforeAll, beforeEach, describe, expect, test, vi } from "vitest";
import { fetch as shellFetch, setShellTransport } from "../pages/shell";
import { validateItemRecord } from "../library/record/item-record";
import { FakeDrive } from "../test/google-drive-server";
import { startSyncDevices, type Device, type SyncDevices } from "../test/sync-devices";
import { startTestHost, type TestHost } from "../test/test-host";
import { googleDriveNotConnected } from "./google-drive-connection";
import { GoogleDriveRemote } from "./google-drive-remote";
import { GOOGLE_CLIENT_SETTINGS, GOOGLE_ENDPOINT_SETTINGS, googleDriveUnavailableInBuild } from "./google-drive-settings";
import { makeRemote } from "./use-sync-state";

const drive = new FakeDrive();
let devices: SyncDevices;
let keyring: TestHost;

beforeAll(async () => {
  await drive.start();
  [devices, keyring] = await Promise.all([startSyncDevices(), startTestHost({ secretStore: true })]);
}, 30_000);

afterAll(async () => {
  await Promise.all([devices?.stop(), keyring?.stop(), drive.close()]);
});

beforeEach(() => {
  vi.restoreAllMocks();
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  drive.reset();
  devices.reset();
});

function driveOf(device: Device): GoogleDriveRemote {
  return new GoogleDriveRemote({
    fetch: (input, init) => {
      setShellTransport({ kind: "test-host", url: device.host.url });
      return shellFetch(input, init);
    },
    accessToken: async () => "token-1",
    apiOrigin: drive.origin,
  });
}

test("a note saved on one computer reaches the other through Google Drive", async () => {
  const A = await devices.open("dev_A");
  const B = await devices.open("dev_B");
  const record = validateItemRecord({
    id: "n1",
    title: "Through Drive",
    content: { kind: "note", note: { text: "Through Drive" } },
    note: "",
    tags: [],
    collectionIds: [],
    createdAt: "2026-01-01T00:00:00.000Z",
    favorite: false,
    status: "active",
    appearance: { dominantColor: "#cfc8b9" },
  });
  await A.library.database.enqueueWrite(() => A.library.items.writeItemRecords([{ ...record!, changedAt: "2026-01-02T00:00:00.000Z#dev_A" }]));
  await A.library.sync.syncWith(driveOf(A));
  expect(drive.at("Quarn/items/n1/item.json")).toBeDefined();
  expect(drive.at("Quarn/library.json")).toBeDefined();
  const result = await B.library.sync.syncWith(driveOf(B));
  expect(result.downloaded).toBeGreaterThan(0);
  expect((await B.library.items.getItem("n1"))?.title).toBe("Through Drive");
});

describe("the remote for the Google Drive method", () => {
  const values = new Map<string, string>();
  beforeEach(() => {
    values.clear();
    vi.stubGlobal("localStorage", {
      getItem: (key: string) => values.get(key) ?? null,
      setItem: (key: string, value: string) => void values.set(key, value),
      removeItem: (key: string) => void values.delete(key),
    });
    setShellTransport({ kind: "test-host", url: keyring.url });
  });

  test("without an OAuth client in the build it says Google Drive isn't available", async () => {
    const remote = makeRemote("google-drive");
    await expect(remote.download("library.json")).rejects.toThrow(googleDriveUnavailableInBuild);
    expect(drive.calls).toHaveLength(0);
  });

  test("with a client but no sign-in it says Google Drive isn't connected", async () => {
    values.set(GOOGLE_CLIENT_SETTINGS.clientId, JSON.stringify("test-client.apps"));
    values.set(GOOGLE_CLIENT_SETTINGS.clientSecret, JSON.stringify("test-secret"));
    values.set(GOOGLE_ENDPOINT_SETTINGS.driveApi.key, JSON.stringify(drive.origin));
    const remote = makeRemote("google-drive");
    expect(remote).toBeInstanceOf(GoogleDriveRemote);
    await expect(remote.upload("library.json", new Uint8Array())).rejects.toThrow(googleDriveNotConnected);
    expect(drive.calls).toHaveLength(0);
  });
});
