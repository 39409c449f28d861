// @vitest-environment happy-dom
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { MotionGlobalConfig } from "motion/react";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { AiProvider } from "../../enrichment/ai-key";
import type { SyncMethod } from "../../enrichment/first-cloud-sync";
import { GoogleDriveConnection } from "../../sync/google-drive-connection";
import { ONBOARDING_FINISHED_KEY, OnboardingGate } from "./onboarding-gate";
import { ONBOARDING_MOUNT_STEPS, ONBOARDING_UNMOUNT_STEPS, type WindowCall } from "./onboarding-window-size";
import type { OnboardingServices } from "./use-onboarding-state";

MotionGlobalConfig.skipAnimations = true;
// Reduced motion: the looping pictures stay still.
window.matchMedia = ((query: string) => ({
  matches: query.includes("reduce"),
  media: query,
  addEventListener: () => undefined,
  removeEventListener: () => undefined,
  addListener: () => undefined,
  removeListener: () => undefined,
  onchange: null,
  dispatchEvent: () => false,
})) as typeof window.matchMedia;

interface FakeShell {
  services: OnboardingServices;
  windowCalls: string[];
  windowCall: WindowCall;
  invoked: [string, unknown][];
  stored: { provider: AiProvider; apiKey: string }[];
  syncMethod: SyncMethod;
  checkIn: string | null;
  reads: number;
  resolveRedirect?: (value: string) => void;
}

function fakeShell(options: { failWindowCall?: string } = {}): FakeShell {
  const shell: FakeShell = {
    windowCalls: [],
    invoked: [],
    stored: [],
    syncMethod: "off",
    checkIn: null,
    reads: 0,
    windowCall: async (operation) => {
      shell.windowCalls.push(operation);
      if (operation === options.failWindowCall) throw new Error("The window shell can't.");
    },
    services: undefined as unknown as OnboardingServices,
  };
  // The real connection over a fake shell: the listener's port and its wait.
  const invoke = async <T,>(command: string, args?: Record<string, unknown>): Promise<T> => {
    shell.invoked.push([command, args]);
    if (command === "listen_for_oauth_redirect") return 4711 as T;
    if (command === "wait_for_oauth_redirect") return new Promise<T>(() => undefined);
    return undefined as T;
  };
  const connection = new GoogleDriveConnection({
    invoke,
    openUrl: async () => undefined,
    client: () => ({ clientId: "client", clientSecret: "secret" }),
    endpoints: () => ({ authorization: "https://accounts.example/auth", token: "https://accounts.example/token", driveApi: "https://drive.example" }) as never,
    readSecret: async () => null,
  });
  shell.services = {
    connection,
    readAiKey: async () => null,
    saveAiKey: async (provider, apiKey) => void shell.stored.push({ provider, apiKey }),
    readSyncMethod: () => shell.syncMethod,
    writeSyncMethod: (method) => void (shell.syncMethod = method),
    icloudFolderPath: async () => null,
    isMac: () => false,
    openExtensionStore: async () => undefined,
    extensionFiles: {
      readText: async () => {
        shell.reads += 1;
        return shell.checkIn;
      },
    },
  };
  return shell;
}

const desktop = () => true;

function renderGate(shell: FakeShell) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const wrap = (children: ReactNode) => <QueryClientProvider client={client}>{children}</QueryClientProvider>;
  return render(
    wrap(
      <OnboardingGate services={shell.services} windowCall={shell.windowCall} isDesktop={desktop}>
        <main data-testid="library">library</main>
      </OnboardingGate>,
    ),
  );
}

const button = (name: string) => screen.getByRole("button", { name });
const step = () => document.querySelector("[data-onboarding-step]")?.getAttribute("data-onboarding-step");
async function press(name: string) {
  await act(async () => {
    fireEvent.click(button(name));
  });
}
async function flush() {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(0);
  });
}

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("the gate", () => {
  test("with the flag \"true\" the library shows and the window is never sized", async () => {
    localStorage.setItem(ONBOARDING_FINISHED_KEY, "true");
    const shell = fakeShell();
    renderGate(shell);
    await flush();
    expect(screen.getByTestId("library")).toBeTruthy();
    expect(shell.windowCalls).toEqual([]);
  });

  test.each(['"true"', "yes", "1"])("the value %s is not finished", async (value) => {
    localStorage.setItem(ONBOARDING_FINISHED_KEY, value);
    renderGate(fakeShell());
    await flush();
    expect(step()).toBe("welcome");
    expect(screen.queryByTestId("library")).toBeNull();
  });

  test("finishing writes \"true\", shows the library and runs the unmount chain even when a call fails", async () => {
    const shell = fakeShell({ failWindowCall: "shell:window.set_min_size" });
    renderGate(shell);
    await flush();
    expect(shell.windowCalls).toEqual(ONBOARDING_MOUNT_STEPS.map(([op]) => op));
    expect(screen.getByRole("img", { name: "Step 1 of 4" })).toBeTruthy();

    await press("Set up Quarn");
    await act(async () => fireEvent.click(screen.getByRole("radio", { name: /This computer only/ })));
    await press("Continue");
    expect(step()).toBe("chrome");
    await press("Skip");
    await press("Continue");
    expect(step()).toBe("ready");
    expect(screen.getByRole("img", { name: "Step 4 of 4" })).toBeTruthy();
    await press("Open your library");
    await flush();

    expect(localStorage.getItem(ONBOARDING_FINISHED_KEY)).toBe("true");
    expect(screen.getByTestId("library")).toBeTruthy();
    expect(shell.windowCalls).toEqual([...ONBOARDING_MOUNT_STEPS, ...ONBOARDING_UNMOUNT_STEPS].map(([op]) => op));
    expect(shell.stored).toEqual([]);
  });
});

describe("the sync choice", () => {
  test("a saved \"off\" shows no choice and keeps Continue disabled until one is picked", async () => {
    const shell = fakeShell();
    renderGate(shell);
    await press("Set up Quarn");
    expect(button("Continue").hasAttribute("disabled")).toBe(true);
    expect(screen.getByRole("radio", { name: /iCloud/ }).textContent).toContain("Only on Mac and iPhone");
    await act(async () => fireEvent.click(screen.getByRole("radio", { name: /This computer only/ })));
    expect(button("Continue").hasAttribute("disabled")).toBe(false);
    expect(shell.syncMethod).toBe("off");
  });

  test("iCloud cannot be picked here", async () => {
    const shell = fakeShell();
    shell.syncMethod = "google-drive";
    renderGate(shell);
    await press("Set up Quarn");
    await act(async () => fireEvent.click(screen.getByRole("radio", { name: /iCloud/ })));
    expect(shell.syncMethod).toBe("google-drive");
    expect(screen.getByRole("radio", { name: /Google Drive/ }).getAttribute("aria-checked")).toBe("true");
  });

  test("Google Drive without an account signs in, disables Continue, and Cancel passes the listener's port", async () => {
    const shell = fakeShell();
    renderGate(shell);
    await press("Set up Quarn");
    await act(async () => fireEvent.click(screen.getByRole("radio", { name: /Google Drive/ })));
    await flush();
    expect(screen.getByText("Finish signing in to Google in your browser.")).toBeTruthy();
    expect(screen.getByRole("radio", { name: /Google Drive/ }).getAttribute("aria-checked")).toBe("true");
    expect(button("Continue").hasAttribute("disabled")).toBe(true);
    // The sign-in is waiting on its listener before it is cancelled.
    await vi.waitFor(() => expect(shell.invoked.map(([command]) => command)).toContain("wait_for_oauth_redirect"));
    await press("Cancel");
    expect(shell.invoked).toContainEqual(["cancel_oauth_redirect", { port: 4711 }]);
    expect(shell.syncMethod).toBe("off");
  });
});

describe("the browser and AI steps", () => {
  async function toChrome(shell: FakeShell) {
    renderGate(shell);
    await press("Set up Quarn");
    await act(async () => fireEvent.click(screen.getByRole("radio", { name: /This computer only/ })));
    await press("Continue");
  }

  test("a check-in with lastSeenAt 0, read on the 5-second poll, shows Continue and no Skip", async () => {
    const shell = fakeShell();
    await toChrome(shell);
    await flush();
    expect(button("Add to Chrome")).toBeTruthy();
    expect(button("Skip")).toBeTruthy();
    shell.checkIn = JSON.stringify({ lastSeenAt: 0 });
    await act(async () => {
      await vi.advanceTimersByTimeAsync(4_900);
    });
    expect(shell.reads).toBe(1);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(100);
    });
    expect(shell.reads).toBe(2);
    await vi.waitFor(() => expect(screen.queryByRole("button", { name: "Add to Chrome" })).toBeNull());
    expect(screen.queryByRole("button", { name: "Skip" })).toBeNull();
    expect(button("Continue")).toBeTruthy();
  });

  test("\"Not now\" stores nothing; a key of blanks keeps Continue disabled; a key is stored trimmed", async () => {
    const shell = fakeShell();
    await toChrome(shell);
    await press("Skip");
    expect(step()).toBe("ai");
    await act(async () => fireEvent.click(screen.getByRole("radio", { name: /My OpenAI key/ })));
    const field = screen.getByLabelText("OpenAI key");
    await act(async () => fireEvent.change(field, { target: { value: "   " } }));
    expect(button("Continue").hasAttribute("disabled")).toBe(true);
    await act(async () => fireEvent.change(field, { target: { value: "  sk-proj-abc  " } }));
    await press("Continue");
    await flush();
    expect(shell.stored).toEqual([{ provider: "openai", apiKey: "sk-proj-abc" }]);

    await press("Back");
    await act(async () => fireEvent.click(screen.getByRole("radio", { name: /Not now/ })));
    await press("Continue");
    await flush();
    expect(shell.stored).toHaveLength(1);
  });
});
