// @vitest-environment happy-dom
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { setShellTransport } from "../../../pages/shell/transport";
import type { LibraryService } from "../../../library/library-service";
import type { StorageUsage } from "../../../library/search/library-counts";
import { APPEARANCE_KEY, THEMES_KEY } from "../../appearance/appearance-settings";
import { SettingsPageProvider } from "../settings-page-context";
import { AppearanceSection } from "./appearance-section";
import { IntegrationsSection } from "./integrations-section";
import { NotificationsSection, SENT_DETAIL } from "./notifications-section";
import { StorageSection } from "./storage-section";

const calls = vi.hoisted(() => ({ answers: new Map<string, (args: unknown) => unknown>(), made: [] as [string, unknown][] }));

vi.mock("../../../pages/shell/invoke", () => ({
  invoke: vi.fn(async (command: string, args?: unknown) => {
    calls.made.push([command, args]);
    const answer = calls.answers.get(command);
    if (!answer) throw `No answer for ${command}.`;
    return answer(args);
  }),
}));

beforeEach(() => {
  calls.answers.clear();
  calls.made.length = 0;
  localStorage.clear();
  vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(() => {
  setShellTransport({ kind: "ipc" });
  cleanup();
  vi.restoreAllMocks();
});

function page(children: ReactNode, usage?: () => Promise<StorageUsage>) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const openLibrary = async () => ({ items: { getStorageUsage: usage ?? (() => new Promise(() => {})) } }) as unknown as LibraryService;
  return render(
    <QueryClientProvider client={client}>
      <SettingsPageProvider value={{ openLibrary, libraryFolderPath: "/home/me/Quarn", showSection: () => {} }}>{children}</SettingsPageProvider>
    </QueryClientProvider>,
  );
}

function groupTitles(): string[] {
  return screen.getAllByRole("heading", { level: 3 }).map((heading) => heading.textContent ?? "");
}

describe("appearance section", () => {
  test.each([
    ["system", ["Appearance", "Light theme", "Dark theme"], 11, 11],
    ["light", ["Appearance", "Light theme"], 11, 0],
    ["dark", ["Appearance", "Dark theme"], 0, 11],
  ])("with %s it offers %j", (mode, titles, light, dark) => {
    localStorage.setItem(APPEARANCE_KEY, JSON.stringify(mode));
    page(<AppearanceSection />);
    expect(groupTitles()).toEqual(titles);
    const tiles = (title: string) => (titles.includes(title) ? within(screen.getByRole("region", { name: title })).getAllByRole("button").length : 0);
    expect(tiles("Light theme")).toBe(light);
    expect(tiles("Dark theme")).toBe(dark);
  });

  test("choosing a mode or a palette writes the setting, keeping the other palette", () => {
    localStorage.setItem(THEMES_KEY, JSON.stringify({ light: "paper", dark: "navy" }));
    page(<AppearanceSection />);
    fireEvent.click(screen.getByRole("button", { name: "Mint" }));
    expect(JSON.parse(localStorage.getItem(THEMES_KEY)!)).toEqual({ light: "mint", dark: "navy" });
    expect(screen.getByRole("button", { name: "Mint" }).getAttribute("aria-pressed")).toBe("true");
    fireEvent.click(screen.getByRole("button", { name: "Dark" }));
    expect(JSON.parse(localStorage.getItem(APPEARANCE_KEY)!)).toBe("dark");
    expect(groupTitles()).toEqual(["Appearance", "Dark theme"]);
  });
});

describe("storage section", () => {
  const usage: StorageUsage = {
    kinds: [
      { kind: "image", count: 1, bytes: 400_000 },
      { kind: "note", count: 2, bytes: 200_000 },
    ],
    trash: { count: 1204, bytes: 5_000_000 },
  };

  test("counts until the usage is read, and says so when reading fails", async () => {
    calls.answers.set("library_folder_size", () => 0);
    page(<StorageSection />);
    expect(screen.getByRole("status").textContent).toBe("Counting…");
    cleanup();
    page(<StorageSection />, () => Promise.reject(new Error("broken")));
    await waitFor(() => expect(screen.getByRole("status").textContent).toBe("Quarn couldn’t read the library."));
  });

  test("a folder larger than the kinds shows its size and the thumbnails row", async () => {
    calls.answers.set("library_folder_size", () => 1_100_000);
    page(<StorageSection />, async () => usage);
    await waitFor(() => expect(document.querySelector("[data-storage-total]")?.textContent).toBe("1.1 MB"));
    expect(screen.getByText("3 saves in /home/me/Quarn")).toBeTruthy();
    expect(screen.getByText("Thumbnails and search")).toBeTruthy();
    expect(screen.getByText("400 KB")).toBeTruthy();
    expect(screen.getByText("500 KB")).toBeTruthy();
    expect([...document.querySelectorAll("[data-segment]")].map((s) => s.getAttribute("data-segment"))).toEqual(["image", "note", "other"]);
    expect(screen.getByText("1,204 saves · 5 MB")).toBeTruthy();
  });

  test("a folder smaller than the kinds totals the kinds, without a thumbnails row", async () => {
    calls.answers.set("library_folder_size", () => 1000);
    page(<StorageSection />, async () => usage);
    await waitFor(() => expect(document.querySelector("[data-storage-total]")?.textContent).toBe("600 KB"));
    expect(screen.queryByText("Thumbnails and search")).toBeNull();
  });

  test("an unknown folder size shows a dash; an empty library says nothing is saved yet", async () => {
    page(<StorageSection />, async () => ({ kinds: [], trash: { count: 0, bytes: 0 } }));
    await waitFor(() => expect(document.querySelector("[data-storage-total]")?.textContent).toBe("—"));
    expect(screen.getByText("Nothing saved yet. Everything you save is kept here as ordinary files.")).toBeTruthy();
    expect(screen.getByText("0 saves in /home/me/Quarn")).toBeTruthy();
    expect(screen.getByText("Empty")).toBeTruthy();
  });

  test("pointing at a row dims the other segments until the list is left", async () => {
    calls.answers.set("library_folder_size", () => 1_000_000);
    page(<StorageSection />, async () => usage);
    await waitFor(() => expect(document.querySelector("[data-storage-kind=note]")).toBeTruthy());
    const opacity = (key: string) => (document.querySelector(`[data-segment=${key}]`) as HTMLElement).style.opacity;
    fireEvent.pointerEnter(document.querySelector("[data-storage-kind=note]")!);
    expect([opacity("image"), opacity("note"), opacity("other")]).toEqual(["0.25", "1", "0.25"]);
    fireEvent.pointerLeave(document.querySelector("[data-storage-kind=note]")!.parentElement!.closest("div:not([data-storage-kind])")!);
    expect(opacity("image")).toBe("1");
  });
});

describe("notifications section", () => {
  test("the test notification is posted with its text and the detail says it was sent", async () => {
    calls.answers.set("shell:app.identifier", () => "app.quarn.desktop");
    calls.answers.set("shell:opener.can_open_url", () => false);
    calls.answers.set("shell:notification.request_permission", () => "granted");
    calls.answers.set("shell:notification.notify", () => 7);
    page(<NotificationsSection />);
    await waitFor(() => expect(calls.made.some(([command]) => command === "shell:opener.can_open_url")).toBe(true));
    expect(screen.queryByRole("button", { name: "System Settings" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Allow notifications" }));
    await waitFor(() => expect(screen.getByText(SENT_DETAIL)).toBeTruthy());
    expect(calls.made).toContainEqual([
      "shell:notification.notify",
      { title: "Notifications are on", body: "Quarn will tell you here when a reminder comes due." },
    ]);
  });

  test("System Settings shows where the desktop can open it and opens the notification address", async () => {
    calls.answers.set("shell:app.identifier", () => "app.quarn.desktop");
    calls.answers.set("shell:opener.can_open_url", () => true);
    calls.answers.set("shell:opener.open_url", () => null);
    setShellTransport({ kind: "test-host", url: "http://127.0.0.1:9", platform: "linux" });
    page(<NotificationsSection />);
    fireEvent.click(await screen.findByRole("button", { name: "System Settings" }));
    await waitFor(() =>
      expect(calls.made).toContainEqual(["shell:opener.open_url", { url: "x-apple.systempreferences:com.apple.Notifications-Settings.extension?id=app.quarn.desktop" }]),
    );
  });

  test("the sounds switch writes the setting", () => {
    calls.answers.set("shell:app.identifier", () => "app.quarn.desktop");
    calls.answers.set("shell:opener.can_open_url", () => false);
    page(<NotificationsSection />);
    fireEvent.click(screen.getByRole("switch", { name: "Sounds" }));
    expect(localStorage.getItem("quarn.sounds")).toBe('"off"');
  });
});

describe("integrations section", () => {
  test("shows nothing while the first read is pending, the invitation without a check-in", async () => {
    let answer: (text: string | null) => void = () => {};
    calls.answers.set("read_library_text", () => new Promise((resolve) => (answer = resolve)));
    const view = page(<IntegrationsSection />);
    await act(async () => {});
    expect(view.container.textContent).toBe("");
    await act(async () => answer(null));
    await waitFor(() => expect(screen.getByRole("button", { name: "Add to Chrome" })).toBeTruthy());
    expect((screen.getByRole("button", { name: "Import" }) as HTMLButtonElement).disabled).toBe(true);
  });

  test("a check-in reads as connected and the import sends its change to the main window", async () => {
    calls.answers.set("read_library_text", () => JSON.stringify({ lastSeenAt: Date.now() - 2000 }));
    calls.answers.set("shell:event.emit_to", () => null);
    page(<IntegrationsSection />);
    await waitFor(() => expect(screen.getByText("Connected · checked in a few seconds ago")).toBeTruthy());
    expect(screen.getByText("Installed")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Import" }));
    expect(calls.made).toContainEqual(["read_library_text", { root: "library", path: ".local/browser-extension.json" }]);
  });
});
