// The item body of a library view: the virtual masonry (or the list), which renders only the
// visible cards and 15 more on each side, remembers its scroll offset per view key and asks for
// the next page when the end comes within 1,200 points. Cards arrive after the list changes and
// scatter away from the opened card while its item page is open.
import { AnimatePresence, motion, type TargetAndTransition, type Transition } from "motion/react";
import { forwardRef, memo, useCallback, useEffect, useImperativeHandle, useLayoutEffect, useMemo, useRef, useState, useSyncExternalStore, type ReactNode } from "react";
import { useLocation } from "react-router";
import type { LibraryItem } from "../../library/repositories/item-repository";
import { prefersReducedMotion, subscribeReducedMotion } from "../appearance/reduced-motion";
import { Spinner } from "../kit/spinner";
import { openItemOfPath } from "../layout/view-paths";
import { GRID_ESTIMATED_HEIGHT, isNearEnd, layoutMasonry, LIST_ESTIMATED_HEIGHT, LIST_ROW_GAP, renderRange } from "./masonry-layout";
import { cardWidth, gridColumnCount, loadingBlockHeights } from "./view-rules";
import {
  ARRIVAL_MS,
  ARRIVAL_START,
  arrivalDelay,
  arrivalTransition,
  AT_REST,
  FOCUS_BACK,
  FOCUS_HIDDEN,
  gatheredTarget,
  IMMEDIATE,
  LEAVE_AT_ONCE,
  LEAVE_FADING,
  scatteredTarget,
  scatterFocus,
  scatterMove,
  type Point,
} from "./grid-motion";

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
  /** Shown above the loading blocks, such as what the library's opening is doing. */
  loadingNote?: ReactNode;
}

export interface ItemGridHandle {
  reveal(id: string): void;
}

function useReducedMotion(): boolean {
  return useSyncExternalStore(subscribeReducedMotion, prefersReducedMotion, () => false);
}

// What a card leaving the rendered cards needs to know: whether it left the list while the cards
// arrive (it fades out) or only the rendered range (it vanishes at once).
interface LeaveContext {
  fading: boolean;
  present: ReadonlySet<string>;
}

// Memoised: at rest its props are constants and the card node cached per item, so a scroll frame
// renders only the cards that mount.
const GridCardMotion = memo(function GridCardMotion(props: { id: string; initial: TargetAndTransition | false; animate: TargetAndTransition; transition?: Transition; children: ReactNode }) {
  const { id } = props;
  const variants = useMemo(
    () => ({ leave: (context: LeaveContext | undefined) => (context?.fading && !context.present.has(id) ? LEAVE_FADING : LEAVE_AT_ONCE) }),
    [id],
  );
  const layer = useRef<HTMLDivElement>(null);
  // A blur of 0 is still a filter that every scroll frame paints through: drop it once at rest.
  const settle = useCallback(() => {
    const style = layer.current?.style;
    if (style && (style.filter === "blur(0px)" || style.filter === "blur(0)")) style.removeProperty("filter");
  }, []);
  return (
    <motion.div ref={layer} initial={props.initial} animate={props.animate} transition={props.transition} exit="leave" variants={variants} onAnimationComplete={settle}>
      {props.children}
    </motion.div>
  );
});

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
  const { items, layout, cardsPerRow, gap, scrollKey, viewportState, loading, canPage, isLoadingMore, loadMoreError, loadMore, renderItem, onBackgroundPress, header, loadingNote } = props;
  // The item whose page is open, from the path: the other cards scatter away from it.
  const openItemId = openItemOfPath(useLocation().pathname);
  const reduced = useReducedMotion();
  const [scroller, setScroller] = useState<HTMLDivElement | null>(null);
  const contentWidth = useContentWidth(scroller);
  const list = layout === "list";
  const lanes = list ? 1 : gridColumnCount(contentWidth, gap, cardsPerRow);
  const laneGap = list ? LIST_ROW_GAP : gap;
  const width = list ? contentWidth : cardWidth(contentWidth, lanes, gap);
  const estimatedHeight = list ? LIST_ESTIMATED_HEIGHT : GRID_ESTIMATED_HEIGHT;

  // Measured heights by item id. They are kept when the card width changes: the observer reports
  // a rendered card only when its size differs from the last report, so a width that changes and
  // comes back within a frame (a scroll bar that leaves and returns) must not lose them, and a card
  // measured at another width is still closer than the estimate until it is measured again.
  const measured = useRef({ heights: new Map<string, number>() });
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
  // One ref for every card, so a render that keeps a card does not observe it again.
  const observeCard = useCallback(
    (element: HTMLDivElement | null) => {
      if (!element || !cardObserver) return;
      cardObserver.observe(element);
      return () => cardObserver.unobserve(element);
    },
    [cardObserver],
  );
  // Cards that mounted without a height yet are measured before the frame is drawn: in WebKit
  // the observer's report (and the frame callback after it) can wait until something else draws,
  // and until then the lanes would keep the estimate's holes.
  const body = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const heights = measured.current.heights;
    let changed = false;
    for (const element of body.current?.querySelectorAll<HTMLElement>(":scope > [data-grid-item]") ?? []) {
      const id = element.dataset.gridItem;
      if (!id || heights.has(id)) continue;
      const height = element.offsetHeight;
      if (height === 0) continue;
      heights.set(id, height);
      changed = true;
    }
    if (changed) setMeasureVersion((version) => version + 1);
  });
  // The card node of each item, made again only when the item or the way cards render changes.
  const cardNodes = useRef({ renderItem, nodes: new WeakMap<LibraryItem, ReactNode>() });
  if (cardNodes.current.renderItem !== renderItem) cardNodes.current = { renderItem, nodes: new WeakMap() };
  const cardNode = (item: LibraryItem): ReactNode => {
    const { nodes } = cardNodes.current;
    if (!nodes.has(item)) nodes.set(item, renderItem(item));
    return nodes.get(item);
  };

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
  const bodyTopOf = (area: { top: number }) => Math.max(0, area.top - headerHeight.current);
  const range = renderRange(placement, bodyTopOf(viewport), viewport.height);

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

  // Arrival: for 450 ms after the list of items changes, the cards new to it animate in as they
  // mount (all of them for the first list the grid shows); a card that only scrolls into the
  // rendered range appears at once.
  const present = useMemo(() => new Set(ids), [ids]);
  const arrival = useRef<{ items: readonly LibraryItem[]; present: ReadonlySet<string>; until: number; fresh: ReadonlySet<string> | null } | null>(null);
  if (arrival.current === null) arrival.current = { items, present, until: performance.now() + ARRIVAL_MS, fresh: null };
  else if (arrival.current.items !== items) {
    const before = arrival.current.present;
    const fresh = new Set<string>();
    for (const id of ids) if (!before.has(id)) fresh.add(id);
    arrival.current = { items, present, until: performance.now() + ARRIVAL_MS, fresh: before.size === 0 ? null : fresh };
  }
  const arriving = !reduced && performance.now() < arrival.current.until;
  const isFresh = (id: string) => arrival.current?.fresh?.has(id) ?? true;
  // Only cards that meet the viewport are drawn arriving; the others would end the same unseen.
  // Before the body is measured every card counts as in view.
  const inView = (index: number) =>
    contentWidth === 0 || (placement.top[index] < bodyTopOf(viewport) + viewport.height && placement.top[index] + placement.height[index] > bodyTopOf(viewport));
  const [, setArrivalEnded] = useState(0);
  useEffect(() => {
    const left = (arrival.current?.until ?? 0) - performance.now();
    if (left <= 0) return;
    const timer = setTimeout(() => setArrivalEnded((count) => count + 1), left);
    return () => clearTimeout(timer);
  }, [items]);
  const leaving = useMemo<LeaveContext>(() => ({ fading: arriving, present }), [arriving, present]);

  // Scatter and gather around the opened card (or the one opened last).
  const lastOpened = useRef<string | null>(null);
  if (openItemId) lastOpened.current = openItemId;
  const focusId = openItemId ?? lastOpened.current;
  const bodyTop = bodyTopOf(viewport);
  const centreOf = (index: number): Point => ({ x: placement.lane[index] * (width + gap) + width / 2, y: placement.top[index] + placement.height[index] / 2 });
  let focus: Point | null = null;
  if (focusId) {
    const focusIndex = ids.indexOf(focusId);
    const opened = focusIndex >= range.start && focusIndex < range.end && focusIndex !== -1 ? centreOf(focusIndex) : null;
    focus = scatterFocus(opened, { left: 0, top: bodyTop, width: contentWidth, height: viewport.height });
  }

  const rendered: ReactNode[] = [];
  for (let index = range.start; index < range.end; index += 1) {
    const item = items[index];
    let animate: TargetAndTransition = AT_REST;
    let transition: Transition | undefined = arriving ? arrivalTransition(arrivalDelay(placement.top[index], bodyTop, viewport.height, placement.lane[index])) : undefined;
    if (focus && (openItemId || !arriving)) {
      const isFocus = item.id === focusId;
      const move = scatterMove(focus, centreOf(index));
      if (openItemId) animate = isFocus ? FOCUS_HIDDEN : scatteredTarget(move);
      else animate = isFocus ? FOCUS_BACK : gatheredTarget(move);
      transition = undefined;
    }
    if (reduced) {
      animate = { ...animate, transition: IMMEDIATE };
      transition = IMMEDIATE;
    }
    rendered.push(
      <div
        key={item.id}
        data-grid-item={item.id}
        ref={observeCard}
        // A layer of its own: a card that mounts or leaves, or a body that grows, then repaints
        // only itself instead of every card in view.
        className="absolute left-0 top-0 will-change-transform"
        style={{ width, transform: `translate(${placement.lane[index] * (width + gap)}px, ${placement.top[index]}px)` }}
      >
        <GridCardMotion id={item.id} initial={reduced || openItemId || !arriving || !isFresh(item.id) || !inView(index) ? false : ARRIVAL_START} animate={animate} transition={transition}>
          {cardNode(item)}
        </GridCardMotion>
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
      {loading && loadingNote ? loadingNote : null}
      {loading ? (
        <div role="status" aria-label="Loading library" className="loading-blocks flex gap-5" style={{ paddingInline: BODY_PADDING_X, gap }}>
          {loadingBlockHeights(lanes).map((heights, column) => (
            <div key={column} className="flex flex-1 flex-col" style={{ gap }}>
              {heights.map((height, row) => (
                <div key={row} className="rounded-2xl bg-ink/6" style={{ height: list ? 81 : height }} />
              ))}
            </div>
          ))}
        </div>
      ) : (
        <div ref={body} className="relative" data-scattered={openItemId ? "" : undefined} style={{ height: placement.totalHeight, marginInline: BODY_PADDING_X }}>
          <AnimatePresence custom={leaving}>{rendered}</AnimatePresence>
        </div>
      )}
      <div data-paging-marker className="flex h-16 items-center justify-center text-[13px] text-ink/65">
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
