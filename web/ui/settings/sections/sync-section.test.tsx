// @vitest-environment happy-dom
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { SyncMethod, SyncStatus } from "../../../sync/sync-status";
import type { SettingsChange } from "../settings-events";
import { SyncSection } from "./sync-section";
import type { GoogleAccount } from "./sync-section-rules";
import type { SyncSectionServices } from "./use-sync-section";

interface Fake extends SyncSectionServices {
  sent: SettingsChange["type"][];
  stored: SyncMethod;
  account: GoogleAccount | null;
  statusHandler: ((status: SyncStatus) => void) | null;
  finishConnect(answer: { email: string | null } | null | Error): void;
}

function fakeServices(overrides: Partial<Pick<Fake, "stored" | "account">> & { folder?: string | null; available?: boolean } = {}): Fake {
  let settle: ((answer: { email: string | null } | null | Error) => void) | null = null;
  const fake: Fake = {
    sent: [],
    stored: overrides.stored ?? "off",
    account: overrides.account ?? null,
    statusHandler: null,
    readMethod: () => fake.stored,
    writeMethod: (method) => {
      fake.stored = method;
    },
    sendChange: async (change) => {
      fake.sent.push(change.type);
    },
    onStatus: async (handler) => {
      fake.statusHandler = handler;
      return () => {
        fake.statusHandler = null;
      };
    },
    icloudFolder: async () => overrides.folder ?? null,
    readAccount: async () => fake.account,
    connect: () =>
      new Promise((resolve, reject) => {
        settle = (answer) => (answer instanceof Error ? reject(answer) : resolve(answer));
      }),
    cancelConnect: vi.fn(() => settle?.(null)),
    signOut: async () => {
      fake.account = null;
    },
    googleAvailable: () => overrides.available ?? true,
    platform: () => "linux",
    finishConnect: (answer) => settle?.(answer),
  };
  return fake;
}

function show(services: Fake) {
  return render(
    <QueryClientProvider client={new QueryClient()}>
      <SyncSection services={services} />
    </QueryClientProvider>,
  );
}

const googleRowOf = () => screen.getByText("Google Drive").closest("div.flex.min-h-12") as HTMLElement;
const icloudRowOf = () => screen.getByText("iCloud").closest("div.flex.min-h-12") as HTMLElement;

afterEach(() => cleanup());
beforeEach(() => vi.useRealTimers());

test("it listens for the status before it says it is ready, and shows the placeholder until the status of its method comes", async () => {
  const services = fakeServices({ stored: "google-drive", account: { email: "a@example.com" } });
  show(services);
  await waitFor(() => expect(services.sent).toEqual(["ready"]));
  expect(services.statusHandler).not.toBeNull();
  expect(await screen.findByText("Bringing your library up to date.")).toBeTruthy();
  expect(screen.getByRole("status", { name: "Syncing" })).toBeTruthy();
  expect((screen.getByRole("button", { name: "Sync now" }) as HTMLButtonElement).disabled).toBe(true);
  // A status for another method keeps the placeholder.
  act(() => services.statusHandler!({ method: "icloud", state: "failed", lastSyncedAt: null, problem: "x" }));
  expect(screen.getByText("Bringing your library up to date.")).toBeTruthy();
  act(() => services.statusHandler!({ method: "google-drive", state: "off", lastSyncedAt: null, problem: null }));
  expect(screen.getByText("Up to date")).toBeTruthy();
  expect(screen.getByText("Syncs when Quarn opens, or press Sync now.")).toBeTruthy();
  fireEvent.click(screen.getByRole("button", { name: "Sync now" }));
  expect(services.sent).toEqual(["ready", "sync-now"]);
  expect(await screen.findByText("a@example.com")).toBeTruthy();
});

test("a failed status shows its problem in the destructive colour", async () => {
  const services = fakeServices({ stored: "google-drive" });
  show(services);
  await waitFor(() => expect(services.statusHandler).not.toBeNull());
  act(() => services.statusHandler!({ method: "google-drive", state: "failed", lastSyncedAt: null, problem: "Google Drive isn't connected. Connect it in Settings › Sync." }));
  const text = screen.getByText("Google Drive isn't connected. Connect it in Settings › Sync.");
  expect(text.className).toContain("text-destructive-text");
  expect(screen.getByText("Needs a look")).toBeTruthy();
  // No account stored: the active row says "Connected".
  expect(screen.getByText("Connected")).toBeTruthy();
});

describe("the rows by sync state and Google connection", () => {
  test.each([
    ["off", null, "Sync with", ["Google Drive", "iCloud"], "Connect"],
    ["off", { email: "a@example.com" }, "Sync with", ["Google Drive", "iCloud"], "Turn on"],
    ["icloud", null, "Switch to", ["Google Drive"], "Switch"],
    ["icloud", { email: "a@example.com" }, "Switch to", ["Google Drive"], "Switch"],
  ] as const)("method %s, account %o", async (stored, account, groupTitle, clouds, googleButton) => {
    const services = fakeServices({ stored, account, folder: "/srv/icloud" });
    show(services);
    const group = (await screen.findByText(groupTitle)).closest("section")!;
    const names = within(group).getAllByText(/^(Google Drive|iCloud)$/).map((n) => n.textContent);
    expect(names).toEqual(clouds);
    expect(await within(googleRowOf()).findByRole("button", { name: googleButton })).toBeTruthy();
    if (account) expect(within(googleRowOf()).getByText("Signed in as a@example.com")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Stop syncing" }) !== null).toBe(stored !== "off");
  });
});

test("Connect waits for Google with a Cancel, and a success chooses Google Drive and tells the main window", async () => {
  const services = fakeServices();
  show(services);
  fireEvent.click(await screen.findByRole("button", { name: "Connect" }));
  expect(await screen.findByText("Finish signing in to Google in your browser.")).toBeTruthy();
  expect(screen.getByRole("status", { name: "Waiting for Google" })).toBeTruthy();
  expect(screen.getByRole("button", { name: "Cancel" })).toBeTruthy();
  services.account = { email: "new@example.com" };
  await act(async () => services.finishConnect({ email: "new@example.com" }));
  await waitFor(() => expect(services.stored).toBe("google-drive"));
  expect(services.sent).toEqual(["ready", "sync-method"]);
  expect(await screen.findByText("new@example.com")).toBeTruthy();
  expect(screen.getByText("Switch to")).toBeTruthy();
});

test("a failed sign-in shows its message with Try again and leaves the method; Cancel changes nothing", async () => {
  const services = fakeServices();
  show(services);
  fireEvent.click(await screen.findByRole("button", { name: "Connect" }));
  await act(async () => services.finishConnect(new Error("Google's sign-in didn't finish. Try again.")));
  const message = await screen.findByText("Google's sign-in didn't finish. Try again.");
  expect(message.className).toContain("text-destructive-text");
  expect(services.stored).toBe("off");
  fireEvent.click(screen.getByRole("button", { name: "Try again" }));
  fireEvent.click(await screen.findByRole("button", { name: "Cancel" }));
  expect(services.cancelConnect).toHaveBeenCalledOnce();
  expect(await screen.findByRole("button", { name: "Connect" })).toBeTruthy();
  expect(services.stored).toBe("off");
  expect(services.sent).toEqual(["ready"]);
});

test("with stored tokens Turn on chooses Google Drive at once; Sign out keeps the method", async () => {
  const services = fakeServices({ account: { email: "a@example.com" }, folder: "/srv/icloud" });
  show(services);
  fireEvent.click(await screen.findByRole("button", { name: "Turn on" }));
  expect(services.stored).toBe("google-drive");
  // iCloud is the one left to switch to; switching back to Google Drive needs the second group.
  fireEvent.click(within(icloudRowOf()).getByRole("button", { name: "Switch" }));
  expect(services.stored).toBe("icloud");
  fireEvent.click(within(googleRowOf()).getByRole("button", { name: "Sign out" }));
  expect(await within(googleRowOf()).findByText("Works on Mac, Windows, iPhone and Android.")).toBeTruthy();
  expect(within(googleRowOf()).getByRole("button", { name: "Switch" })).toBeTruthy();
  expect(within(googleRowOf()).queryByRole("button", { name: "Sign out" })).toBeNull();
  expect(services.stored).toBe("icloud");
  expect(services.sent).toEqual(["ready", "sync-method", "sync-method"]);
});

test("Stop syncing writes off: the active group goes and the other is titled Sync with", async () => {
  const services = fakeServices({ stored: "icloud", folder: "/srv/icloud" });
  show(services);
  fireEvent.click(await screen.findByRole("button", { name: "Stop syncing" }));
  expect(services.stored).toBe("off");
  expect(services.sent).toEqual(["ready", "sync-method"]);
  expect(screen.getByText("Sync with")).toBeTruthy();
  expect(screen.queryByText("Switch to")).toBeNull();
  expect(screen.queryByRole("button", { name: "Sync now" })).toBeNull();
});

test("without a stand-in folder iCloud is dimmed with no button; a build without Google's client says so", async () => {
  const services = fakeServices({ available: false });
  show(services);
  expect(await screen.findByText("Only on Mac and iPhone. Use Google Drive on Windows.")).toBeTruthy();
  expect(icloudRowOf().querySelector(".opacity-50")).not.toBeNull();
  expect(within(icloudRowOf()).queryByRole("button")).toBeNull();
  expect(within(googleRowOf()).getByText("Google Drive isn't available in this build of Quarn.")).toBeTruthy();
  expect(googleRowOf().querySelector(".opacity-50")).not.toBeNull();
  expect(within(googleRowOf()).queryByRole("button")).toBeNull();
});
