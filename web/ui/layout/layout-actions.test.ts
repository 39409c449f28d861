import { describe, expect, test, vi } from "vitest";
import {
  handleHudAction,
  handleSettingsChange,
  handleTrayAction,
  newItem,
  pickCapture,
  type CaptureFlowActions,
  type LayoutActionHost,
} from "./layout-actions";

// A fake shell and layout that write down every call in order.
function fakeHost(path: string, overrides: Partial<LayoutActionHost> = {}) {
  const calls: unknown[][] = [];
  let current = path;
  const host: LayoutActionHost = {
    shell: {
      invoke: async (command, args) => void calls.push(["invoke", command, args]),
      emitTo: async (label, event, payload) => void calls.push(["emitTo", label, event, payload]),
    },
    path: () => current,
    navigate: (to, options) => {
      current = to;
      calls.push(["navigate", to, options]);
    },
    openSearch: () => void calls.push(["openSearch"]),
    openCaptureMenu: () => void calls.push(["openCaptureMenu"]),
    ...overrides,
  };
  return { host, calls };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
const forward = [
  ["invoke", "shell:window.show", {}],
  ["invoke", "shell:window.unminimize", {}],
  ["invoke", "shell:window.set_focus", {}],
];

describe("tray actions", () => {
  test.each([
    ["new-capture", "/library/inbox", [["openCaptureMenu"]]],
    ["new-capture", "/imports", [["navigate", "/library/all", undefined], ["openCaptureMenu"]]],
    ["new-capture", "/library/collections", [["navigate", "/library/all", undefined], ["openCaptureMenu"]]],
    ["new-capture", "/library/x-bookmarks", [["navigate", "/library/all", undefined], ["openCaptureMenu"]]],
    ["note", "/library/all", [["emitTo", "quick-capture", "quick-capture://open", { kind: "note" }]]],
    ["link", "/imports", [["emitTo", "quick-capture", "quick-capture://open", { kind: "link" }]]],
    ["code", "/library/all", [["emitTo", "quick-capture", "quick-capture://open", { kind: "code" }]]],
    ["checklist", "/library/all", [["emitTo", "quick-capture", "quick-capture://open", { kind: "checklist" }]]],
    ["media", "/library/all", [["emitTo", "quick-capture", "quick-capture://open", { kind: "media" }]]],
    ["quote", "/library/all", [["emitTo", "quick-capture", "quick-capture://open", { kind: "quote" }]]],
    [
      "voice-note",
      "/library/all",
      [
        ["emitTo", "voice-recorder", "voice-recorder://start", undefined],
        ["invoke", "show_voice_recorder", {}],
      ],
    ],
    ["search", "/library/inbox/items/abc", [["navigate", "/library/all", undefined], ["openSearch"]]],
    ["settings", "/library/all", [["invoke", "open_settings_window", { section: null }]]],
    ["open", "/library/all", []],
    ["something-else", "/library/all", []],
  ])("%s on %s", async (action, path, expected) => {
    const { host, calls } = fakeHost(path);
    handleTrayAction(host, action);
    await settle();
    expect(calls).toEqual(expected);
  });

  test("new item from the import page navigates before the capture menu opens", () => {
    const { host, calls } = fakeHost("/imports");
    newItem(host);
    expect(calls.map((call) => call[0])).toEqual(["navigate", "openCaptureMenu"]);
  });

  test("the capture menu's voice note starts the recorder, other kinds open quick capture", async () => {
    const { host, calls } = fakeHost("/library/all");
    await pickCapture(host, "voiceNote");
    await pickCapture(host, "quote");
    expect(calls).toEqual([
      ["emitTo", "voice-recorder", "voice-recorder://start", undefined],
      ["invoke", "show_voice_recorder", {}],
      ["emitTo", "quick-capture", "quick-capture://open", { kind: "quote" }],
    ]);
  });
});

describe("heads-up display actions", () => {
  function capture(current: ReturnType<CaptureFlowActions["currentCapture"]>) {
    const flow: CaptureFlowActions & { calls: unknown[][] } = {
      calls: [],
      apply: (option) => void flow.calls.push(["apply", option]),
      remove: (target) => void flow.calls.push(["remove", target]),
      dismiss: (id) => void flow.calls.push(["dismiss", id]),
      currentCapture: () => current,
    };
    return flow;
  }

  test.each([
    [{ type: "apply", option: { collectionId: "c1" } }, [["apply", { collectionId: "c1" }]]],
    [{ type: "remove", target: { tag: "tea" } }, [["remove", { tag: "tea" }]]],
    [{ type: "dismiss", sessionId: "s1" }, [["dismiss", "s1"]]],
  ])("%j goes to the capture flow", async (action, expected) => {
    const flow = capture(null);
    const { host, calls } = fakeHost("/library/all", { capture: flow });
    await handleHudAction(host, action);
    expect(flow.calls).toEqual(expected);
    expect(calls).toEqual([]);
  });

  test("open with no current capture does nothing", async () => {
    const flow = capture(null);
    const { host, calls } = fakeHost("/library/all", { capture: flow });
    await handleHudAction(host, { type: "open" });
    expect(flow.calls).toEqual([]);
    expect(calls).toEqual([]);
  });

  test("open of a capture without an item only dismisses it", async () => {
    const flow = capture({ sessionId: "s2", itemIds: [] });
    const { host, calls } = fakeHost("/library/all", { capture: flow });
    await handleHudAction(host, { type: "open" });
    expect(flow.calls).toEqual([["dismiss", "s2"]]);
    expect(calls).toEqual([]);
  });

  test.each([
    ["/collections/a%20b", "/collections/a%20b/items/i%2F1"],
    ["/library/inbox/items/old", "/library/inbox/items/i%2F1"],
    ["/imports", "/library/all/items/i%2F1"],
  ])("open on %s dismisses, brings the window forward and opens the first item at %s", async (path, itemPath) => {
    const flow = capture({ sessionId: "s3", itemIds: ["i/1", "i2"] });
    const { host, calls } = fakeHost(path, { capture: flow });
    await handleHudAction(host, { type: "open" });
    expect(flow.calls).toEqual([["dismiss", "s3"]]);
    expect(calls).toEqual([...forward, ["navigate", itemPath, undefined]]);
  });
});

describe("settings window changes", () => {
  function settings() {
    return {
      reloadLibraryAi: vi.fn(),
      rereadSyncMethod: vi.fn(),
      syncNow: vi.fn(),
      syncStatus: vi.fn(() => ({ method: "local", state: "off", lastSyncAt: null, problem: null })),
    };
  }

  test.each([
    ["library-ai", "reloadLibraryAi"],
    ["sync-method", "rereadSyncMethod"],
    ["sync-now", "syncNow"],
  ] as const)("%s calls %s", async (type, called) => {
    const actions = settings();
    const { host, calls } = fakeHost("/library/all", { settings: actions });
    await handleSettingsChange(host, { type });
    expect(actions[called]).toHaveBeenCalledOnce();
    expect(calls).toEqual([]);
  });

  test("import-x-bookmarks goes to the import page and brings the window forward", async () => {
    const { host, calls } = fakeHost("/library/all", { settings: settings() });
    await handleSettingsChange(host, { type: "import-x-bookmarks" });
    expect(calls).toEqual([["navigate", "/imports", undefined], ...forward]);
  });

  test("ready is answered with the sync status to the settings window", async () => {
    const actions = settings();
    const { host, calls } = fakeHost("/library/all", { settings: actions });
    await handleSettingsChange(host, { type: "ready" });
    expect(calls).toEqual([["emitTo", "settings", "settings://sync-status", { method: "local", state: "off", lastSyncAt: null, problem: null }]]);
  });

  test("an unknown type or a payload that is no object does nothing", async () => {
    const actions = settings();
    const { host, calls } = fakeHost("/library/all", { settings: actions });
    await handleSettingsChange(host, { type: "other" });
    await handleSettingsChange(host, null as unknown as { type?: unknown });
    expect(calls).toEqual([]);
    expect(Object.values(actions).every((fn) => fn.mock.calls.length === 0)).toBe(true);
  });
});
