// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render } from "@testing-library/react";
import { afterEach, expect, test, vi } from "vitest";
import { kindGallery } from "../../e2e/fixtures/library-items";
import type { LibraryItem } from "../../library/repositories/item-repository";
import { validateItemRecord } from "../../library/record/item-record";
import { IndexLine } from "./collection-browser-view";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const items = kindGallery()
  .filter((item) => ["k-note", "k-list", "k-code", "k-quote"].includes(item.record.id))
  .map((item) => ({ ...validateItemRecord(item.record)!, changedAt: "2026-12-15T12:00:00.000Z#dev_x", preparationState: null }) as LibraryItem);

test("an index line shows up to three previews after 250 ms of hover and hides them 60 ms after the pointer leaves", () => {
  vi.useFakeTimers();
  const { container } = render(<IndexLine collection={{ id: "c-1", name: "Trips", description: "", icon: "folder" }} count={4} items={items} menu={null} onOpen={() => undefined} />);
  const line = container.querySelector("[data-collection-cell]")!;
  const preview = () => container.querySelector("[data-index-preview]");
  fireEvent.pointerEnter(line);
  act(() => void vi.advanceTimersByTime(249));
  expect(preview()).toBeNull();
  act(() => void vi.advanceTimersByTime(1));
  expect(preview()!.children).toHaveLength(3);
  // Coming back within 60 ms keeps it open.
  fireEvent.pointerLeave(line);
  act(() => void vi.advanceTimersByTime(40));
  fireEvent.pointerEnter(line);
  act(() => void vi.advanceTimersByTime(100));
  expect(preview()).not.toBeNull();
  fireEvent.pointerLeave(line);
  act(() => void vi.advanceTimersByTime(59));
  expect(preview()).not.toBeNull();
  act(() => void vi.advanceTimersByTime(1));
  expect(preview()).toBeNull();
});
