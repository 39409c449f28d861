// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, test, vi } from "vitest";
import { kindGallery } from "../../e2e/fixtures/library-items";
import type { LibraryItem } from "../../library/repositories/item-repository";
import { validateItemRecord } from "../../library/record/item-record";
import { ItemCard, type CardEnvironment } from "./item-card";
import { ItemPicker } from "./item-picker";
import { ListRow } from "./list-row";
import { QuoteCard } from "./quote-card";

afterEach(() => cleanup());

const environment: CardEnvironment = { now: new Date("2026-12-15T12:00:00Z"), aiOn: true, dark: false };
const handlers = { onPress: vi.fn(), onOpen: vi.fn(), onToggleSelect: vi.fn() };
const state = { inspected: false, selected: false, dimmed: false, selecting: false };

function libraryItem(input: unknown): LibraryItem {
  const record = validateItemRecord(input);
  if (!record) throw new Error("invalid fixture");
  return { ...record, changedAt: "2026-12-15T12:00:00.000Z#dev_x", preparationState: null } as LibraryItem;
}

const gallery = kindGallery().map((item) => libraryItem(item.record));

describe("cards", () => {
  test.each(gallery.map((item) => [item.content.kind, item.id, item] as const))("a %s card (%s) has one button with the item id, and pictures send no referrer", (_kind, id, item) => {
    const { container } = render(<ItemCard item={item} environment={environment} {...state} {...handlers} />);
    const buttons = container.querySelectorAll(`[data-library-item-id="${id}"]`);
    expect(buttons).toHaveLength(1);
    expect(buttons[0].getAttribute("aria-label")).toBeTruthy();
    for (const picture of container.querySelectorAll("img")) expect(picture.getAttribute("referrerpolicy")).toBe("no-referrer");
    fireEvent.doubleClick(buttons[0]);
    expect(handlers.onOpen).toHaveBeenLastCalledWith(id);
  });

  test("titles have their character references decoded and page text stays text", () => {
    const link = gallery.find((item) => item.id === "k-link")!;
    render(<ItemCard item={link} environment={environment} {...state} {...handlers} />);
    expect(screen.getByRole("button", { name: 'A field guide to "slow" software' })).toBeTruthy();
    cleanup();
    const post = libraryItem({ ...kindGallery().find((item) => item.record.id === "k-post-x")!.record, content: { kind: "post", post: { author: "Eve", handle: "eve", text: '<img src=x onerror="alert(1)"> &lt;b&gt;hi' } } });
    const { container } = render(<ItemCard item={post} environment={environment} {...state} {...handlers} />);
    expect(container.querySelectorAll("img[onerror], b")).toHaveLength(0);
    expect(container.textContent).toContain('<img src=x onerror="alert(1)">');
  });

  test("selecting mode shows the round check box and hides the star; dimmed cards fade", () => {
    const note = gallery.find((item) => item.id === "k-note")!;
    const { container, rerender } = render(<ItemCard item={note} environment={environment} {...state} {...handlers} />);
    expect(screen.getByRole("img", { name: "Favorite" })).toBeTruthy();
    rerender(<ItemCard item={note} environment={environment} {...state} selecting dimmed {...handlers} />);
    expect(screen.queryByRole("img", { name: "Favorite" })).toBeNull();
    expect(screen.getByRole("checkbox", { name: "Select Trip ideas" })).toBeTruthy();
    expect(container.querySelector("[data-item-card]")!.className).toContain("opacity-45");
  });

  test("the indexing orb shows only while AI is on; the reminder chip until it has fired", () => {
    const note = libraryItem({ ...kindGallery().find((item) => item.record.id === "k-note")!.record, indexState: "waiting", reminder: { at: "2026-12-15T17:30:00Z" } });
    const { rerender } = render(<ItemCard item={note} environment={environment} {...state} {...handlers} />);
    expect(screen.getByRole("img", { name: "Waiting to be indexed" })).toBeTruthy();
    expect(document.body.textContent).toMatch(/\d{1,2}:30 [AP]M/);
    rerender(<ItemCard item={note} environment={{ ...environment, aiOn: false }} {...state} {...handlers} />);
    expect(screen.queryByRole("img", { name: "Waiting to be indexed" })).toBeNull();
  });

  test("a place with a map picture carries the maps service's attribution; without one it shows its coordinates", () => {
    const base = kindGallery().find((item) => item.record.id === "k-place")!.record;
    const place = (base.content as { place: Record<string, unknown> }).place;
    const mapped = libraryItem({ ...base, content: { kind: "place", place: { ...place, map: { light: "files/map-light.png", dark: "files/map-dark.png" } } } });
    const { container } = render(<ItemCard item={mapped} environment={environment} {...state} {...handlers} />);
    expect(container.querySelector("[data-map-attribution]")?.textContent).toBe("© Mapbox © OpenStreetMap");
    cleanup();
    const plain = render(<ItemCard item={gallery.find((item) => item.id === "k-place")!} environment={environment} {...state} {...handlers} />);
    expect(plain.container.querySelector("[data-map-attribution]")).toBeNull();
  });

  test("a list row shows the kind label and the source line", () => {
    const audio = gallery.find((item) => item.id === "k-audio")!;
    render(<ListRow item={audio} {...state} {...handlers} />);
    expect(screen.getAllByText("Voice note").length).toBeGreaterThan(0);
  });

  test("only one waveform plays at a time", async () => {
    const play = vi.spyOn(HTMLMediaElement.prototype, "play").mockImplementation(function (this: HTMLMediaElement) {
      Object.defineProperty(this, "paused", { value: false, configurable: true });
      return Promise.resolve();
    });
    const pause = vi.spyOn(HTMLMediaElement.prototype, "pause").mockImplementation(function (this: HTMLMediaElement) {
      Object.defineProperty(this, "paused", { value: true, configurable: true });
    });
    const first = gallery.find((item) => item.id === "k-audio")!;
    const second = { ...first, id: "k-audio-2", title: "Second note" };
    render(
      <>
        <ItemCard item={first} environment={environment} {...state} {...handlers} />
        <ItemCard item={second} environment={environment} {...state} {...handlers} />
      </>,
    );
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Play Voice note, Tuesday" })));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Play Second note" })));
    expect(play).toHaveBeenCalledTimes(2);
    expect(pause.mock.contexts.map((element) => (element as HTMLAudioElement).closest("[data-item-card]")?.getAttribute("data-item-card"))).toEqual(["k-audio"]);
    play.mockRestore();
    pause.mockRestore();
  });
});

test("the quote card is one button, labelled Open quote unless told otherwise", () => {
  const onClick = vi.fn();
  render(<QuoteCard quote={{ text: "Short." }} onClick={onClick} />);
  fireEvent.click(screen.getByRole("button", { name: "Open quote" }));
  expect(onClick).toHaveBeenCalled();
});

test("the picker ranks, offers to create a new name and wraps with the keys", () => {
  const onPick = vi.fn();
  const onCreate = vi.fn();
  render(
    <ItemPicker
      entries={[{ id: "1", name: "Travel" }, { id: "2", name: "Home" }]}
      placeholder="Find or create a collection"
      emptyText="No collection by that name"
      onPick={onPick}
      onCreate={onCreate}
    />,
  );
  const field = screen.getByRole("textbox", { name: "Find or create a collection" });
  fireEvent.change(field, { target: { value: "tr" } });
  expect(screen.getAllByRole("option").map((option) => option.textContent)).toEqual(["Travel", "Create “tr”"]);
  fireEvent.keyDown(field, { key: "ArrowUp" });
  fireEvent.keyDown(field, { key: "Enter" });
  expect(onCreate).toHaveBeenCalledWith("tr");
  fireEvent.change(field, { target: { value: "home" } });
  expect(screen.getAllByRole("option").map((option) => option.textContent)).toEqual(["Home"]);
  fireEvent.keyDown(field, { key: "Enter" });
  expect(onPick).toHaveBeenCalledWith(expect.objectContaining({ id: "2" }));
});

test("a code card colours its lines once the grammar has loaded, and leaves unknown languages plain", async () => {
  const code = gallery.find((item) => item.id === "k-code")!;
  const { container } = render(<ItemCard item={code} environment={environment} {...state} {...handlers} />);
  expect(container.textContent).toContain("22 lines omitted");
  await vi.waitFor(() => expect(container.querySelectorAll("[data-card-kind=code] span[style*=color]").length).toBeGreaterThan(0), { timeout: 30000 });
  cleanup();
  const plain = { ...code, content: { kind: "code" as const, snippet: { code: "qapla", language: "Klingon" } } };
  const rendered = render(<ItemCard item={plain} environment={environment} {...state} {...handlers} />);
  await new Promise((resolve) => setTimeout(resolve, 300));
  expect(rendered.container.querySelectorAll("[data-card-kind=code] span[style*=color]")).toHaveLength(0);
  expect(rendered.container.textContent).toContain("qapla");
}, 40000);
