// @vitest-environment happy-dom
import { createRoot, type Root } from "react-dom/client";
import { QueryObserver } from "@tanstack/react-query";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { LibraryService } from "../../library/library-service";
import { EMPTY_OVERVIEW } from "../../library/search/library-counts";
import { ONBOARDING_FINISHED_KEY } from "../../ui/onboarding/onboarding-gate";
import { setShellTransport } from "../shell";
import { bootMainWindow, openLibraryFromStartUp, ROOT_MISSING_MESSAGE, startLibraryOpening, type MainWindowBootSteps } from "./boot";
import { MainWindowRoot } from "./main-window-root";
import { createWindowQueryClient, followWindowFocus } from "./query-client";
import { MotionGlobalConfig } from "motion/react";

// The onboarding steps change without waiting for their transitions.
MotionGlobalConfig.skipAnimations = true;

function inShell(inside: boolean) {
  setShellTransport({ kind: "test-host", url: "http://127.0.0.1:9", platform: inside ? "linux" : null });
}

let container: HTMLElement;
let root: Root | undefined;

beforeEach(() => {
  container = document.createElement("div");
  document.body.append(container);
  localStorage.clear();
});

afterEach(async () => {
  root?.unmount();
  root = undefined;
  container.remove();
  // Listeners whose registration was still on its way stop before the transport changes.
  await new Promise((resolve) => setTimeout(resolve, 0));
  setShellTransport({ kind: "ipc" });
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

function fakeLibrary(total = 3) {
  return {
    collections: { listCollections: vi.fn(async () => []) },
    items: {
      getOverview: vi.fn(async () => ({ ...EMPTY_OVERVIEW, total })),
      listMatchingItems: vi.fn(async () => ({ items: [], nextOffset: null })),
      getItem: vi.fn(async () => null),
    },
    reminders: { due: vi.fn(async () => []), markShown: vi.fn(), clear: vi.fn() },
  } as unknown as LibraryService;
}

async function renderRoot(openLibrary = vi.fn(async () => fakeLibrary())) {
  const queryClient = createWindowQueryClient();
  root = createRoot(container);
  root.render(<MainWindowRoot queryClient={queryClient} openLibrary={openLibrary} />);
  await vi.waitFor(() => expect(container.firstChild).not.toBeNull());
  return openLibrary;
}

describe("main-window start-up", () => {
  function steps(overrides: Partial<MainWindowBootSteps>): MainWindowBootSteps & { order: string[] } {
    const order: string[] = [];
    return {
      order,
      rootElement: () => container,
      isDesktopShell: () => true,
      loadLibraryFolderPath: async () => order.push("path"),
      render: () => void order.push("render"),
      ...overrides,
    };
  }

  test("a missing root element stops the start-up before anything renders", async () => {
    const boot = steps({ rootElement: () => null });
    await expect(bootMainWindow(boot)).rejects.toThrow(ROOT_MISSING_MESSAGE);
    expect(boot.order).toEqual([]);
  });

  test.each([
    ["succeeds", () => Promise.resolve("/home/ann/Quarn")],
    ["fails", () => Promise.reject("Quarn couldn't find the library folder.")],
  ])("in the desktop shell the first render waits for the folder path, which %s", async (_case, answer) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    let settle!: () => void;
    const settled = new Promise<void>((resolve) => (settle = resolve));
    const boot = steps({
      loadLibraryFolderPath: async () => {
        await settled;
        boot.order.push("path");
        return answer();
      },
    });
    const booting = bootMainWindow(boot);
    await Promise.resolve();
    expect(boot.order).toEqual([]);
    settle();
    await booting;
    expect(boot.order).toEqual(["path", "render"]);
  });

  test("outside the desktop shell it renders at once without asking for the path", async () => {
    const boot = steps({ isDesktopShell: () => false, prepareLibrary: () => void boot.order.push("library") });
    await bootMainWindow(boot);
    expect(boot.order).toEqual(["render"]);
  });

  test.each([
    ["succeeds", () => Promise.resolve("/home/ann/Quarn")],
    ["fails", () => Promise.reject("Quarn couldn't find the library folder.")],
  ])("the library's opening starts after the folder path, which %s, and before the render", async (_case, answer) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const boot = steps({
      prepareRender: () => void boot.order.push("modules"),
      loadLibraryFolderPath: async () => {
        boot.order.push("path");
        return answer();
      },
      prepareLibrary: () => void boot.order.push("library"),
    });
    await bootMainWindow(boot);
    expect(boot.order).toEqual(["modules", "path", "library", "render"]);
  });
});

describe("the library's opening begun at start-up", () => {
  afterEach(() => {
    // Nothing begun by one case is left for the next.
    void openLibraryFromStartUp(async () => fakeLibrary()).catch(() => {});
  });

  test("with onboarding finished the library context takes the opening begun at start-up, and opens anew when asked again", async () => {
    localStorage.setItem(ONBOARDING_FINISHED_KEY, "true");
    const library = fakeLibrary();
    const started = vi.fn(async () => library);
    startLibraryOpening(started);
    expect(started).toHaveBeenCalledOnce();

    const again = vi.fn(async () => fakeLibrary(7));
    await expect(openLibraryFromStartUp(again)).resolves.toBe(library);
    expect(again).not.toHaveBeenCalled();
    await openLibraryFromStartUp(again);
    expect(again).toHaveBeenCalledOnce();
  });

  test("a failed opening begun at start-up reaches the library context once", async () => {
    localStorage.setItem(ONBOARDING_FINISHED_KEY, "true");
    startLibraryOpening(() => Promise.reject("Library index: disk I/O error"));
    const again = vi.fn(async () => fakeLibrary());
    await expect(openLibraryFromStartUp(again)).rejects.toBe("Library index: disk I/O error");
    expect(again).not.toHaveBeenCalled();
  });

  test("before onboarding is finished nothing is opened at start-up", async () => {
    const started = vi.fn(async () => fakeLibrary());
    startLibraryOpening(started);
    expect(started).not.toHaveBeenCalled();
    const opened = vi.fn(async () => fakeLibrary());
    await openLibraryFromStartUp(opened);
    expect(opened).toHaveBeenCalledOnce();
  });
});

describe("the root component", () => {
  test("outside the desktop shell only the fallback page shows", async () => {
    inShell(false);
    const openLibrary = await renderRoot();
    const links = [...container.querySelectorAll("a")].map((a) => [a.textContent, a.getAttribute("href")]);
    expect(links).toEqual([
      ["Open Quarn", "quarn://open"],
      ["Sign in on the website", "https://quarn.app/auth"],
    ]);
    expect(container.querySelector("h1")?.textContent).toBe("Your library lives in Quarn.");
    expect(container.querySelector("img")?.getAttribute("alt")).toBe("Quarn");
    expect(openLibrary).not.toHaveBeenCalled();
  });

  test.each([
    ["Linux x86_64", "false"],
    ["MacIntel", "true"],
  ])("data-native-macos on %s is %s", async (platform, value) => {
    inShell(true);
    localStorage.setItem(ONBOARDING_FINISHED_KEY, "true");
    vi.stubGlobal("navigator", { ...navigator, platform });
    await renderRoot();
    expect(container.querySelector("[data-native-macos]")?.getAttribute("data-native-macos")).toBe(value);
  });

  test("with onboarding finished the library opens once and its overview loads", async () => {
    inShell(true);
    localStorage.setItem(ONBOARDING_FINISHED_KEY, "true");
    const openLibrary = await renderRoot();
    await vi.waitFor(() => expect(container.querySelector("[data-library-condition]")?.getAttribute("data-library-condition")).toBe("ready"));
    await vi.waitFor(() => expect(container.querySelector("[data-library-items]")?.getAttribute("data-library-items")).toBe("3"));
    expect(openLibrary).toHaveBeenCalledOnce();
    expect(container.querySelector("[data-onboarding]")).toBeNull();
  });

  test.each([
    ["no mark", null],
    ["a JSON true", '"true"'],
    ["another text", "yes"],
  ])("with %s onboarding shows and the library stays closed until it is finished", async (_case, mark) => {
    inShell(true);
    if (mark !== null) localStorage.setItem(ONBOARDING_FINISHED_KEY, mark);
    const openLibrary = await renderRoot();
    expect(container.querySelector('[data-onboarding="flow"]')).not.toBeNull();
    expect(container.querySelector("[data-library-condition]")).toBeNull();
    expect(openLibrary).not.toHaveBeenCalled();

    // Through the steps to the closing one: welcome, sync, browser, AI.
    const press = async (label: string, next: string) => {
      await vi.waitFor(() => {
        const button = [...container.querySelectorAll("button")].find((b) => b.textContent?.trim() === label && !b.disabled);
        expect(button).toBeDefined();
        button!.click();
      }, 5000);
      await vi.waitFor(() => expect(container.querySelector("[data-onboarding-step]")?.getAttribute("data-onboarding-step")).toBe(next), 5000);
    };
    await press("Set up Quarn", "library");
    await vi.waitFor(() => {
      (container.querySelector('[data-choice="off"]') as HTMLButtonElement).click();
      expect(container.querySelector('[data-choice="off"]')?.getAttribute("aria-checked")).toBe("true");
    }, 5000);
    await press("Continue", "chrome");
    await press("Skip", "ai");
    await press("Continue", "ready");
    expect(openLibrary).not.toHaveBeenCalled();
    const finish = [...container.querySelectorAll("button")].find((b) => b.textContent?.trim() === "Open your library")!;
    finish.click();
    await vi.waitFor(() => expect(localStorage.getItem(ONBOARDING_FINISHED_KEY)).toBe("true"));
    await vi.waitFor(() => expect(openLibrary).toHaveBeenCalledOnce());
    await vi.waitFor(() => expect(container.querySelector("[data-library-condition]")?.getAttribute("data-library-condition")).toBe("ready"));
  });

  test("a failed opening is not tried again on its own; trying again opens the library", async () => {
    inShell(true);
    localStorage.setItem(ONBOARDING_FINISHED_KEY, "true");
    followWindowFocus(window);
    const openLibrary = vi.fn().mockRejectedValueOnce("Library index: disk I/O error").mockResolvedValue(fakeLibrary(5));
    await renderRoot(openLibrary);
    await vi.waitFor(() => expect(container.querySelector("[data-library-condition]")?.getAttribute("data-library-condition")).toBe("error"));
    expect(container.textContent).toContain("Library index: disk I/O error");
    window.dispatchEvent(new Event("focus"));
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(openLibrary).toHaveBeenCalledOnce();

    const retry = [...container.querySelectorAll("button")].find((b) => b.textContent === "Try again")!;
    retry.click();
    await vi.waitFor(() => expect(container.querySelector("[data-library-items]")?.getAttribute("data-library-items")).toBe("5"));
    expect(openLibrary).toHaveBeenCalledTimes(2);
  });
});

describe("the window's query cache", () => {
  test("a failed query is tried once more", async () => {
    const client = createWindowQueryClient();
    client.setDefaultOptions({ queries: { ...client.getDefaultOptions().queries, retryDelay: 0 } });
    const read = vi.fn(async () => {
      throw new Error("no");
    });
    await expect(client.fetchQuery({ queryKey: ["x"], queryFn: read, retry: client.getDefaultOptions().queries?.retry })).rejects.toThrow("no");
    expect(read).toHaveBeenCalledTimes(2);
  });

  test("queries refresh when the window regains focus, also while offline", async () => {
    const client = createWindowQueryClient();
    client.mount();
    const events = new EventTarget() as unknown as Window;
    followWindowFocus(events);
    const read = vi.fn(async () => read.mock.calls.length);
    const observer = new QueryObserver(client, { queryKey: ["y"], queryFn: read });
    const stop = observer.subscribe(() => {});
    await vi.waitFor(() => expect(read).toHaveBeenCalledTimes(1));
    events.dispatchEvent(new Event("focus"));
    await vi.waitFor(() => expect(read).toHaveBeenCalledTimes(2));
    stop();
    client.unmount();
  });
});
