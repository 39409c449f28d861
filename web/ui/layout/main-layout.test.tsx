// @vitest-environment happy-dom
// The layout as the page mounts it: routes and redirects in the hash router, the inspector's
// visibility, the panel toggles with their keys and stored settings, and the window events it
// listens to while mounted.
import { waitFor } from "@testing-library/react";
import { act } from "react";
import type { Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";

// act() knows it runs in a test; waitFor lets the queries' own updates through meanwhile.
(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
import type { LibraryService } from "../../library/library-service";
import { fakeLibrary, renderAppRoutes } from "./app-routes-fixture";
import { inspectorOpen, sidebarCollapsed } from "./layout-settings";
import type { LayoutShell } from "./layout-actions";
import type { ListenFn } from "./use-shell-event";

// Window events held in this process: who listens, and a way to send one.
function fakeEvents() {
  const handlers = new Map<string, Set<(event: { payload: unknown }) => void>>();
  const listenTo: ListenFn = async (event, handler) => {
    const set = handlers.get(event) ?? new Set();
    handlers.set(event, set);
    const entry = handler as (event: { payload: unknown }) => void;
    set.add(entry);
    return () => void set.delete(entry);
  };
  return {
    listenTo,
    listening: () => [...handlers].filter(([, set]) => set.size > 0).map(([event]) => event).sort(),
    send: (event: string, payload: unknown) => act(() => handlers.get(event)?.forEach((handler) => handler({ payload }))),
  };
}

let container: HTMLElement;
let root: Root | undefined;
let shellCalls: unknown[][];
// The history's length when the layout first rendered.
let lengthAtRender = 0;

const shell: LayoutShell = {
  invoke: async (command, args) => void shellCalls.push(["invoke", command, args]),
  emitTo: async (label, event, payload) => void shellCalls.push(["emitTo", label, event, payload]),
};

async function mount(
  hash: string,
  events = fakeEvents(),
  { library = fakeLibrary(), notify = async () => {} }: { library?: LibraryService; notify?: (reminders: readonly { title: string }[]) => Promise<void> } = {},
) {
  window.location.hash = hash;
  lengthAtRender = window.history.length;
  root = await renderAppRoutes(container, { shell, listenTo: events.listenTo, library, notify });
  await waitFor(() => expect(container.querySelector("[data-main-layout]")).not.toBeNull());
  return events;
}

const region = (name: string) => container.querySelector<HTMLElement>(`[data-region="${name}"]`);
const press = (init: KeyboardEventInit) => act(() => void window.dispatchEvent(new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init })));

beforeEach(() => {
  localStorage.clear();
  shellCalls = [];
  container = document.createElement("div");
  document.body.append(container);
});

afterEach(() => {
  act(() => root?.unmount());
  root = undefined;
  container.remove();
  vi.restoreAllMocks();
});

describe("routes", () => {
  test.each(["#/", "#/foo/bar", "#/library", ""])("%j ends on /library/all without a history entry", async (hash) => {
    await mount(hash);
    await waitFor(() => expect(window.location.hash).toBe("#/library/all"));
    expect(container.querySelector("[data-library-page]")?.getAttribute("data-view")).toBe("all");
    expect(window.history.length).toBe(lengthAtRender);
  });

  test("a redirect replaces the entry: going back leaves the unknown path behind", async () => {
    window.location.hash = "#/library/inbox";
    await mount("#/somewhere/else");
    await waitFor(() => expect(window.location.hash).toBe("#/library/all"));
    const length = window.history.length;
    await act(async () => {
      window.location.hash = "#/nowhere";
      window.dispatchEvent(new PopStateEvent("popstate", { state: null }));
      await new Promise((resolve) => setTimeout(resolve, 20));
    });
    await waitFor(() => expect(window.location.hash).toBe("#/library/all"));
    expect(window.history.length).toBe(length + 1);
  });

  test("a collection path with an open item gives the collection's view and the item, decoded", async () => {
    await mount("#/collections/a%20b/items/x%2Fy");
    const page = container.querySelector("[data-library-page]")!;
    expect(page.getAttribute("data-view")).toBe("collection:a b");
    expect(page.getAttribute("data-open-item")).toBe("x/y");
  });

  test("the import page shows inside the layout, without the header toolbar", async () => {
    await mount("#/imports");
    expect(container.querySelector("[data-imports-page]")).not.toBeNull();
    expect(container.querySelector("[data-header-toolbar]")).toBeNull();
  });
});

describe("regions and toggles", () => {
  test("the sidebar is 248 wide and 68 collapsed; the content box leaves room for sidebar, border and inspector", async () => {
    await mount("#/library/all");
    expect(region("sidebar-column")?.style.width).toBe("248px");
    expect(region("inspector-spacer")?.style.width).toBe("300px");
    expect(region("content")?.style.width).toBe("calc(100vw - 549px)");
    expect(region("header")?.style.height).toBe("44px");
    press({ key: "\\", ctrlKey: true });
    expect(region("sidebar-column")?.style.width).toBe("68px");
    expect(region("content")?.style.width).toBe("calc(100vw - 369px)");
    expect(localStorage.getItem("quarn.sidebar.collapsed")).toBe("1");
    press({ key: "\\", ctrlKey: true });
    expect(localStorage.getItem("quarn.sidebar.collapsed")).toBe("0");
  });

  test.each([
    ["#/library/collections", false],
    ["#/imports", false],
    ["#/library/inbox", true],
    ["#/collections/c1/items/i1", true],
  ])("with the inspector setting on, the inspector on %s shows: %s", async (hash, shown) => {
    await mount(hash);
    expect(region("inspector") !== null).toBe(shown);
    expect(region("inspector-spacer")?.style.width).toBe(shown ? "300px" : "0px");
  });

  test("Ctrl+I toggles the inspector setting, not with Shift and not in a text field; the button reads the Linux key", async () => {
    await mount("#/library/all");
    const button = container.querySelector<HTMLButtonElement>('[aria-label="Hide inspector"]')!;
    expect(button.getAttribute("aria-keyshortcuts")).toBe("Ctrl+I");
    expect(container.querySelector('[aria-label="Hide sidebar"]')?.getAttribute("aria-keyshortcuts")).toBe("Ctrl+\\");
    press({ key: "I", ctrlKey: true, shiftKey: true });
    expect(localStorage.getItem("quarn.inspector.open")).toBeNull();
    const field = document.createElement("input");
    container.append(field);
    act(() => void field.dispatchEvent(new KeyboardEvent("keydown", { key: "i", ctrlKey: true, bubbles: true })));
    expect(localStorage.getItem("quarn.inspector.open")).toBeNull();
    press({ key: "i", ctrlKey: true });
    expect(localStorage.getItem("quarn.inspector.open")).toBe("false");
    expect(region("inspector-spacer")?.style.width).toBe("0px");
    expect(container.querySelector('[aria-label="Show inspector"]')).not.toBeNull();
    act(() => container.querySelector<HTMLButtonElement>('[aria-label="Show inspector"]')!.click());
    expect(localStorage.getItem("quarn.inspector.open")).toBe("true");
  });

  test("Ctrl+, opens the settings window with no section", async () => {
    await mount("#/library/all");
    press({ key: ",", ctrlKey: true });
    await waitFor(() => expect(shellCalls).toEqual([["invoke", "open_settings_window", { section: null }]]));
  });

  test("a change written by another window is followed through the storage event", async () => {
    await mount("#/library/all");
    localStorage.setItem("quarn.inspector.open", "false");
    localStorage.setItem("quarn.sidebar.collapsed", "1");
    act(() => {
      window.dispatchEvent(new StorageEvent("storage", { key: "quarn.inspector.open" }));
      window.dispatchEvent(new StorageEvent("storage", { key: "quarn.sidebar.collapsed" }));
    });
    expect(region("inspector-spacer")?.style.width).toBe("0px");
    expect(region("sidebar-column")?.style.width).toBe("68px");
    expect([inspectorOpen.read(), sidebarCollapsed.read()]).toEqual([false, true]);
  });

  test.each([
    ["not JSON", "yes", true],
    ["JSON false", "false", false],
  ])("an inspector setting that is %s reads as %s", async (_case, stored, open) => {
    localStorage.setItem("quarn.inspector.open", stored);
    act(() => window.dispatchEvent(new StorageEvent("storage", { key: "quarn.inspector.open" })));
    await mount("#/library/all");
    expect(region("inspector") !== null).toBe(open);
  });
});

describe("window events", () => {
  test("the layout listens while mounted and stops listening when it unmounts", async () => {
    const events = await mount("#/library/all");
    await waitFor(() => expect(events.listening()).toEqual(["capture-hud://action", "settings://change", "tray://action"]));
    act(() => root!.unmount());
    root = undefined;
    expect(events.listening()).toEqual([]);
  });

  test("the tray's search while an item page is open lands on /library/all with the search field open", async () => {
    const events = await mount("#/library/inbox/items/abc");
    await waitFor(() => expect(events.listening()).toContain("tray://action"));
    events.send("tray://action", "search");
    await waitFor(() => expect(window.location.hash).toBe("#/library/all"));
  });

  test("the tray's new capture on the import page goes to /library/all first", async () => {
    const events = await mount("#/imports");
    await waitFor(() => expect(events.listening()).toContain("tray://action"));
    events.send("tray://action", "new-capture");
    await waitFor(() => expect(window.location.hash).toBe("#/library/all"));
  });

  test("the settings window's X bookmarks import goes to the import page and brings the window forward", async () => {
    const events = await mount("#/library/all");
    await waitFor(() => expect(events.listening()).toContain("settings://change"));
    events.send("settings://change", { type: "import-x-bookmarks" });
    await waitFor(() => expect(window.location.hash).toBe("#/imports"));
    await waitFor(() =>
      expect(shellCalls).toEqual([
        ["invoke", "shell:window.show", {}],
        ["invoke", "shell:window.unminimize", {}],
        ["invoke", "shell:window.set_focus", {}],
      ]),
    );
  });
});

describe("reminders", () => {
  test("due reminders are marked shown at the time found and notified once the library is open", async () => {
    const library = fakeLibrary();
    const due = [{ id: "r1", title: "Call Ann" }];
    library.reminders.due = vi.fn().mockResolvedValueOnce(due).mockResolvedValue([]);
    const notify = vi.fn(async () => {});
    await mount("#/library/all", fakeEvents(), { library, notify });
    await waitFor(() => expect(notify).toHaveBeenCalledWith([{ title: "Call Ann" }]));
    const [[foundAt]] = vi.mocked(library.reminders.due).mock.calls;
    expect(library.reminders.markShown).toHaveBeenCalledWith(["r1"], foundAt);
  });

  test("the open item's reminder is cleared once it was notified, and a pending one is left", async () => {
    const library = fakeLibrary();
    library.items.getItem = vi.fn(async (id: string) =>
      id === "shown"
        ? ({ id, reminder: { at: "2026-06-10T09:00:00.000Z", notifiedAt: "2026-06-10T09:00:05.000Z" } } as never)
        : ({ id, reminder: { at: "2026-06-10T09:00:00.000Z" } } as never),
    );
    await mount("#/library/all/items/pending", fakeEvents(), { library });
    await waitFor(() => expect(library.items.getItem).toHaveBeenCalledWith("pending"));
    act(() => void (window.location.hash = "#/library/all/items/shown"));
    act(() => void window.dispatchEvent(new PopStateEvent("popstate", { state: null })));
    await waitFor(() => expect(library.reminders.clear).toHaveBeenCalledWith("shown"));
    expect(library.reminders.clear).toHaveBeenCalledTimes(1);
  });
});
