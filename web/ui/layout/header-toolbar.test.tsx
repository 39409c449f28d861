// @vitest-environment happy-dom
// The header's toolbar as the layout mounts it: which buttons each view shows, the search toggle,
// the collection editor, and the capture menu with what its picks open.
import { waitFor } from "@testing-library/react";
import { MotionGlobalConfig } from "motion/react";
import { act } from "react";
import type { Root } from "react-dom/client";
import { afterEach, beforeEach, expect, test } from "vitest";
import { renderAppRoutes } from "./app-routes-fixture";
import type { LayoutShell } from "./layout-actions";
import type { ListenFn } from "./use-shell-event";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
MotionGlobalConfig.skipAnimations = true;

let container: HTMLElement;
let root: Root | undefined;
let shellCalls: unknown[][];
let trayHandlers: Set<(event: { payload: unknown }) => void>;

const shell: LayoutShell = {
  invoke: async (command, args) => void shellCalls.push(["invoke", command, args]),
  emitTo: async (label, event, payload) => void shellCalls.push(["emitTo", label, event, payload]),
};

const listenTo: ListenFn = async (event, handler) => {
  if (event !== "tray://action") return () => {};
  const entry = handler as (event: { payload: unknown }) => void;
  trayHandlers.add(entry);
  return () => void trayHandlers.delete(entry);
};

async function mount(hash: string) {
  window.location.hash = hash;
  root = await renderAppRoutes(container, { shell, listenTo });
  await waitFor(() => expect(container.querySelector("[data-header-toolbar]")).not.toBeNull());
}

const toolbarLabels = () =>
  [...container.querySelectorAll("[data-header-toolbar] button")].map((button) => button.getAttribute("aria-label"));
const byLabel = (label: string) => document.querySelector<HTMLButtonElement>(`[aria-label="${label}"]`);
const captureDialog = () => document.querySelector('[role="dialog"][aria-label="New capture"]');

beforeEach(() => {
  localStorage.clear();
  shellCalls = [];
  trayHandlers = new Set();
  container = document.createElement("div");
  document.body.append(container);
});

afterEach(() => {
  act(() => root?.unmount());
  root = undefined;
  container.remove();
});

test.each([
  ["#/library/all", ["Search", "New capture", "Hide inspector"]],
  ["#/library/inbox", ["Search", "New capture", "Hide inspector"]],
  ["#/library/collections", ["Search", "New collection"]],
  ["#/library/x-bookmarks", ["Search", "Hide inspector"]],
  ["#/collections/c1", ["Search", "New capture", "Hide inspector"]],
])("the toolbar on %s holds %j", async (hash, labels) => {
  await mount(hash);
  expect(toolbarLabels()).toEqual(labels);
});

test("Search opens the field and becomes Close search, which clears and closes it", async () => {
  await mount("#/library/all");
  act(() => byLabel("Search")!.click());
  await waitFor(() => expect(container.querySelector("[data-search-field]")).not.toBeNull());
  const field = container.querySelector<HTMLInputElement>("[data-search-field] input")!;
  act(() => {
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
    setValue.call(field, "lamps");
    field.dispatchEvent(new Event("input", { bubbles: true }));
  });
  act(() => byLabel("Close search")!.click());
  await waitFor(() => expect(container.querySelector("[data-search-field]")).toBeNull());
  act(() => byLabel("Search")!.click());
  await waitFor(() => expect(container.querySelector<HTMLInputElement>("[data-search-field] input")?.value).toBe(""));
});

test("Search on an item page returns to the view first, then opens the field", async () => {
  await mount("#/library/inbox/items/abc");
  act(() => byLabel("Search")!.click());
  await waitFor(() => expect(window.location.hash).toBe("#/library/inbox"));
  await waitFor(() => expect(container.querySelector("[data-search-field]")).not.toBeNull());
});

test("New collection in the collections view opens the collection editor empty", async () => {
  await mount("#/library/collections");
  act(() => byLabel("New collection")!.click());
  await waitFor(() => expect(document.querySelector<HTMLInputElement>('[aria-label="Collection name"]')?.value).toBe(""));
});

test.each([
  ["link", [["emitTo", "quick-capture", "quick-capture://open", { kind: "link" }]]],
  [
    "voiceNote",
    [
      ["emitTo", "voice-recorder", "voice-recorder://start", undefined],
      ["invoke", "show_voice_recorder", {}],
    ],
  ],
])("picking %s in the capture menu closes it and opens its capture", async (choice, calls) => {
  await mount("#/library/all");
  act(() => byLabel("New capture")!.click());
  expect(captureDialog()).not.toBeNull();
  act(() => document.querySelector<HTMLElement>(`[data-choice="${choice}"]`)!.click());
  await waitFor(() => expect(shellCalls).toEqual(calls));
  await waitFor(() => expect(captureDialog()).toBeNull());
  expect(byLabel("New capture")).not.toBeNull();
});

test("the tray's new capture opens the header's menu, from the collections view by way of Library", async () => {
  await mount("#/library/collections");
  await waitFor(() => expect(trayHandlers.size).toBe(1));
  act(() => trayHandlers.forEach((handler) => handler({ payload: "new-capture" })));
  await waitFor(() => expect(window.location.hash).toBe("#/library/all"));
  await waitFor(() => expect(captureDialog()).not.toBeNull());
  expect(document.activeElement?.getAttribute("aria-label")).toBe("Add");
});
