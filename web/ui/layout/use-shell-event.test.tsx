// @vitest-environment happy-dom
import { render } from "@testing-library/react";
import { expect, test, vi } from "vitest";
import { useShellEvent, type ListenFn } from "./use-shell-event";

function Listener({ handler, listenTo }: { handler: (payload: string) => void; listenTo: ListenFn }) {
  useShellEvent<string>("tray://action", handler, true, listenTo);
  return null;
}

function heldListen() {
  const state = { handler: undefined as ((event: { payload: unknown }) => void) | undefined, stopped: 0, listened: 0 };
  let resolve!: () => void;
  const ready = new Promise<void>((done) => (resolve = done));
  const listenTo: ListenFn = async (_event, handler) => {
    state.listened += 1;
    state.handler = handler as (event: { payload: unknown }) => void;
    await ready;
    return () => void (state.stopped += 1);
  };
  return { state, listenTo, release: resolve };
}

test("the listener calls the latest handler without being registered again", async () => {
  const { state, listenTo, release } = heldListen();
  release();
  const first = vi.fn();
  const second = vi.fn();
  const view = render(<Listener handler={first} listenTo={listenTo} />);
  view.rerender(<Listener handler={second} listenTo={listenTo} />);
  state.handler!({ payload: "search" });
  expect(first).not.toHaveBeenCalled();
  expect(second).toHaveBeenCalledWith("search");
  expect(state.listened).toBe(1);
  view.unmount();
  await vi.waitFor(() => expect(state.stopped).toBe(1));
});

test("a listener whose registration arrives after unmounting is removed at once", async () => {
  const { state, listenTo, release } = heldListen();
  const view = render(<Listener handler={vi.fn()} listenTo={listenTo} />);
  view.unmount();
  expect(state.stopped).toBe(0);
  release();
  await vi.waitFor(() => expect(state.stopped).toBe(1));
});
