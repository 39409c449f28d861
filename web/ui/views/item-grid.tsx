// The item body of a library view: the virtual masonry (or the list), which renders only the
// visible cards and 15 more on each side, remembers its scroll offset per view key and asks for
// the next page when the end comes within 1,200 points.
import { forwardRef, useCallback, useEffect, useImperativeHandle, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
import type { LibraryItem } from "../../library/item-repository";
import { Spinner } from "../kit/spinner";
import { GRID_ESTIMATED_HEIGHT, isNearEnd, layoutMasonry, LIST_ESTIMATED_HEIGHT, LIST_ROW_GAP, renderRange } from "./masonry-layout";
import { cardWidth, gridColumnCount, loadingBlockHeights } from "./view-rules";

export const BODY_PADDING_X = 28;

export interface ItemGridProps {
  items: readonly LibraryItem[];
  layout: "grid" | "list";
  cardsPerRow: number;
  gap: number;
  scrollKey: string;
  viewportState: Map<string, number>;
  loading: boolean;
  canPage: boolean;
  isLoadingMore: boolean;
  loadMoreError: string | null;
  loadMore(): void;
  renderItem(item: LibraryItem): ReactNode;
  onBackgroundPress(): void;
  header?: ReactNode;
}

export interface ItemGridHandle {
  reveal(id: string): void;
}

function useContentWidth(element: HTMLElement | null): number {
  const [width, setWidth] = useState(0);
  useLayoutEffect(() => {
    if (!element) return;
    const measure = () => setWidth(Math.max(0, element.clientWidth - 2 * BODY_PADDING_X));
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, [element]);
  return width;
}

export const ItemGrid = forwardRef<ItemGridHandle, ItemGridProps>(function ItemGrid(props, handle) {
  const { items, layout, cardsPerRow, gap, scrollKey, viewportState, loading, canPage, isLoadingMore, loadMoreError, loadMore, renderItem, onBackgroundPress, header } = props;
  const [scroller, setScroller] = useState<HTMLDivElement | null>(null);
  const contentWidth = useContentWidth(scroller);
  const list = layout === "list";
  const lanes = list ? 1 : gridColumnCount(contentWidth, gap, cardsPerRow);
  const laneGap = list ? LIST_ROW_GAP : gap;
  const width = list ? contentWidth : cardWidth(contentWidth, lanes, gap);
  const estimatedHeight = list ? LIST_ESTIMATED_HEIGHT : GRID_ESTIMATED_HEIGHT;

  // Measured heights hold for one card width.
  const measured = useRef({ width: -1, heights: new Map<string, number>() });
  if (measured.current.width !== width) measured.current = { width, heights: new Map() };
  const [measureVersion, setMeasureVersion] = useState(0);
  const pendingMeasure = useRef(false);
  const cardObserver = useMemo(
    () =>
      typeof ResizeObserver === "undefined"
        ? null
        : new ResizeObserver((entries) => {
            let changed = false;
            for (const entry of entries) {
              const id = (entry.target as HTMLElement).dataset.gridItem;
              const height = (entry.target as HTMLElement).offsetHeight;
              if (!id || height === 0) continue;
              if (measured.current.heights.get(id) !== height) {
                measured.current.heights.set(id, height);
                changed = true;
              }
            }
            if (changed && !pendingMeasure.current) {
              pendingMeasure.current = true;
              requestAnimationFrame(() => {
                pendingMeasure.current = false;
                setMeasureVersion((version) => version + 1);
              });
            }
          }),
    [],
  );
  useEffect(() => () => cardObserver?.disconnect(), [cardObserver]);

  const ids = useMemo(() => items.map((item) => item.id), [items]);
  const placement = useMemo(
    () => layoutMasonry(ids, (id) => measured.current.heights.get(id), { lanes, gap: laneGap, estimatedHeight }),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [ids, lanes, laneGap, estimatedHeight, width, measureVersion],
  );

  const [viewport, setViewport] = useState({ top: 0, height: 800 });
  const restoring = useRef(false);
  const frame = useRef(0);
  const onScroll = useCallback(() => {
    if (!scroller) return;
    if (!loading && !restoring.current) viewportState.set(scrollKey, scroller.scrollTop);
    cancelAnimationFrame(frame.current);
    frame.current = requestAnimationFrame(() => setViewport({ top: scroller.scrollTop, height: scroller.clientHeight }));
  }, [scroller, loading, viewportState, scrollKey]);

  useLayoutEffect(() => {
    if (!scroller) return;
    setViewport({ top: scroller.scrollTop, height: scroller.clientHeight });
  }, [scroller, contentWidth]);

  // A new key restores its offset, once the view is not loading.
  const restoredKey = useRef<string | null>(null);
  useLayoutEffect(() => {
    if (!scroller || loading || restoredKey.current === scrollKey) return;
    restoredKey.current = scrollKey;
    restoring.current = true;
    scroller.scrollTop = viewportState.get(scrollKey) ?? 0;
    setViewport({ top: scroller.scrollTop, height: scroller.clientHeight });
    requestAnimationFrame(() => {
      restoring.current = false;
    });
  }, [scroller, loading, scrollKey, viewportState, placement.totalHeight]);

  const headerHeight = useRef(0);
  const range = renderRange(placement, Math.max(0, viewport.top - headerHeight.current), viewport.height);

  useEffect(() => {
    if (!canPage || loading || isLoadingMore || loadMoreError || items.length === 0) return;
    if (isNearEnd(placement.totalHeight + headerHeight.current, viewport.top, viewport.height)) loadMore();
  }, [canPage, loading, isLoadingMore, loadMoreError, items.length, placement.totalHeight, viewport, loadMore]);

  useImperativeHandle(
    handle,
    () => ({
      reveal(id: string) {
        const index = ids.indexOf(id);
        if (!scroller || index === -1) return;
        const top = placement.top[index] + headerHeight.current;
        const bottom = top + placement.height[index];
        const focus = () => scroller.querySelector<HTMLElement>(`[data-library-item-id="${CSS.escape(id)}"]`)?.focus({ preventScroll: true });
        if (top < scroller.scrollTop) scroller.scrollTo({ top, behavior: "smooth" });
        else if (bottom > scroller.scrollTop + scroller.clientHeight) scroller.scrollTo({ top: bottom - scroller.clientHeight, behavior: "smooth" });
        focus();
        requestAnimationFrame(() => requestAnimationFrame(focus));
      },
    }),
    [ids, placement, scroller],
  );

  const headerRef = useCallback((element: HTMLDivElement | null) => {
    headerHeight.current = element?.offsetHeight ?? 0;
  }, []);

  const rendered: ReactNode[] = [];
  for (let index = range.start; index < range.end; index += 1) {
    const item = items[index];
    rendered.push(
      <div
        key={item.id}
        data-grid-item={item.id}
        ref={(element) => {
          if (element) cardObserver?.observe(element);
        }}
        className="absolute left-0 top-0"
        style={{ width, transform: `translate(${placement.lane[index] * (width + gap)}px, ${placement.top[index]}px)` }}
      >
        {renderItem(item)}
      </div>,
    );
  }

  return (
    <div
      ref={setScroller}
      data-item-grid
      data-layout={layout}
      data-lanes={lanes}
      data-rendered-cards={range.end - range.start}
      data-loaded-items={items.length}
      data-render-start={range.start}
      className="relative h-full overflow-y-auto overscroll-contain pb-28"
      onScroll={onScroll}
      onPointerDown={(event) => {
        if (!(event.target as HTMLElement).closest("[data-item-card], button, a, input")) onBackgroundPress();
      }}
    >
      <div ref={headerRef}>{header}</div>
      {loading ? (
        <div role="status" aria-label="Loading library" className="flex gap-5" style={{ paddingInline: BODY_PADDING_X, gap }}>
          {loadingBlockHeights(lanes).map((heights, column) => (
            <div key={column} className="flex flex-1 flex-col" style={{ gap }}>
              {heights.map((height, row) => (
                <div key={row} className="animate-pulse rounded-2xl bg-ink/6" style={{ height: list ? 81 : height }} />
              ))}
            </div>
          ))}
        </div>
      ) : (
        <div className="relative" style={{ height: placement.totalHeight, marginInline: BODY_PADDING_X }}>
          {rendered}
        </div>
      )}
      <div data-paging-marker className="flex h-16 items-center justify-center text-[13px] text-ink/60">
        {isLoadingMore ? <Spinner label="Loading more items" /> : null}
        {loadMoreError ? (
          <span className="flex items-center gap-2">
            Couldn’t load more items.
            <button type="button" className="font-semibold underline" onClick={loadMore}>
              Try again
            </button>
          </span>
        ) : null}
      </div>
    </div>
  );
});
