// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import type { ReactNode } from "react";
import { afterEach, expect, test, vi } from "vitest";
import { manyItems } from "../../e2e/fixtures/library-items";
import type { LibraryItem } from "../../library/repositories/item-repository";
import { validateItemRecord } from "../../library/record/item-record";
import { ItemGrid } from "./item-grid";
import { loadingBlockHeights } from "./view-rules";

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const items = manyItems(400).map((item) => ({ ...validateItemRecord(item.record)!, changedAt: "2026-12-15T12:00:00.000Z#dev_x", preparationState: null }) as LibraryItem);

const gridProps = (renderItem: (item: LibraryItem) => ReactNode) => ({
  items,
  layout: "grid" as const,
  cardsPerRow: 3,
  gap: 20,
  scrollKey: "all",
  viewportState: new Map<string, number>(),
  loading: false,
  canPage: false,
  isLoadingMore: false,
  loadMoreError: null,
  loadMore: () => undefined,
  renderItem,
  onBackgroundPress: () => undefined,
});

const nextFrame = () => act(() => new Promise<void>((done) => requestAnimationFrame(() => done())));

test("scrolling renders only the cards that come into range, each once, and at most the visible cards plus the overscan", async () => {
  const made = new Map<string, number>();
  const renderItem = (item: LibraryItem) => {
    made.set(item.id, (made.get(item.id) ?? 0) + 1);
    return <div data-item-card={item.id} style={{ height: 300 }} />;
  };
  const props = gridProps(renderItem);
  const { container } = render(
    <MemoryRouter initialEntries={["/library/all"]}>
      <ItemGrid {...props} />
    </MemoryRouter>,
  );
  const grid = container.querySelector<HTMLElement>("[data-item-grid]")!;
  // happy-dom lays nothing out: the scroll area is given its height and offset.
  let offset = 0;
  Object.defineProperty(grid, "clientHeight", { configurable: true, value: 800 });
  Object.defineProperty(grid, "scrollTop", { configurable: true, get: () => offset, set: (value: number) => (offset = value) });
  const seen = new Set<string>();
  for (let step = 0; step < 40; step += 1) {
    grid.scrollTop = step * 200;
    fireEvent.scroll(grid);
    await nextFrame();
    const rendered = [...container.querySelectorAll<HTMLElement>("[data-grid-item]")].map((element) => element.dataset.gridItem!);
    rendered.forEach((id) => seen.add(id));
    expect(Number(grid.dataset.renderedCards)).toBeLessThanOrEqual(80);
  }
  expect(Number(grid.dataset.renderStart)).toBeGreaterThan(0);
  // Every card was made once, however many frames it stayed in range.
  expect([...made.values()].every((count) => count === 1)).toBe(true);
  expect(made.size).toBe(seen.size);
});

test("while loading, four grey blocks stand in each column and pulse together, none on its own", () => {
  const { container, getByRole } = render(
    <MemoryRouter initialEntries={["/library/all"]}>
      <ItemGrid
        items={[]}
        layout="grid"
        cardsPerRow={3}
        gap={20}
        scrollKey="all"
        viewportState={new Map()}
        loading
        canPage={false}
        isLoadingMore={false}
        loadMoreError={null}
        loadMore={() => undefined}
        renderItem={() => null}
        onBackgroundPress={() => undefined}
      />
    </MemoryRouter>,
  );
  const status = getByRole("status", { name: "Loading library" });
  const columns = [...status.children] as HTMLElement[];
  expect(columns.length).toBeGreaterThan(0);
  expect(columns.map((column) => [...column.children].map((block) => (block as HTMLElement).style.height))).toEqual(
    loadingBlockHeights(columns.length).map((heights) => heights.map((height) => `${height}px`)),
  );
  // One animation for the whole placeholder, which reduced motion stills in the stylesheet.
  expect(status.classList.contains("loading-blocks")).toBe(true);
  expect(container.querySelectorAll('[class*="animate-"]')).toHaveLength(0);
});

test("cards are placed at their own heights from the first frame, without waiting for the size observer", () => {
  const heightOf = (id: string) => 100 + (Number(id.slice(2)) % 3) * 50;
  // happy-dom lays nothing out: a card's height is what its id says.
  vi.spyOn(HTMLElement.prototype, "offsetHeight", "get").mockImplementation(function (this: HTMLElement) {
    return this.dataset.gridItem ? heightOf(this.dataset.gridItem) : 0;
  });
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockImplementation(function (this: HTMLElement) {
    return this.dataset.itemGrid !== undefined ? 800 : 0;
  });
  const { container } = render(
    <MemoryRouter initialEntries={["/library/all"]}>
      <ItemGrid {...gridProps((item) => <div data-item-card={item.id} />)} />
    </MemoryRouter>,
  );
  const cards = [...container.querySelectorAll<HTMLElement>("[data-grid-item]")];
  expect(cards.length).toBeGreaterThan(3);
  let top = 0;
  for (const card of cards) {
    expect(card.style.transform).toBe(`translate(0px, ${top}px)`);
    top += heightOf(card.dataset.gridItem!) + 20;
  }
});
