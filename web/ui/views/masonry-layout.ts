// The virtual masonry: items laid into lanes, each into the shortest lane, with estimated
// heights until measured; the rendered range is the visible items and 15 more on each side.

export const GRID_ESTIMATED_HEIGHT = 320;
export const LIST_ESTIMATED_HEIGHT = 89;
export const LIST_ROW_GAP = 8;
export const OVERSCAN = 15;
export const PAGING_MARGIN = 1200;

export interface MasonryLayout {
  lanes: number;
  /** Per item, in list order. */
  lane: Int32Array;
  top: Float64Array;
  height: Float64Array;
  totalHeight: number;
  maxHeight: number;
}

export function layoutMasonry(
  ids: readonly string[],
  heightOf: (id: string) => number | undefined,
  options: { lanes: number; gap: number; estimatedHeight: number },
): MasonryLayout {
  const lanes = Math.max(1, options.lanes);
  const laneBottoms = new Float64Array(lanes);
  const lane = new Int32Array(ids.length);
  const top = new Float64Array(ids.length);
  const height = new Float64Array(ids.length);
  let maxHeight = 0;
  for (let index = 0; index < ids.length; index += 1) {
    let shortest = 0;
    for (let candidate = 1; candidate < lanes; candidate += 1) if (laneBottoms[candidate] < laneBottoms[shortest]) shortest = candidate;
    const itemHeight = heightOf(ids[index]) ?? options.estimatedHeight;
    lane[index] = shortest;
    top[index] = laneBottoms[shortest];
    height[index] = itemHeight;
    laneBottoms[shortest] += itemHeight + options.gap;
    if (itemHeight > maxHeight) maxHeight = itemHeight;
  }
  let totalHeight = 0;
  for (let index = 0; index < lanes; index += 1) totalHeight = Math.max(totalHeight, laneBottoms[index]);
  if (ids.length > 0) totalHeight -= options.gap;
  return { lanes, lane, top, height, totalHeight: Math.max(0, totalHeight), maxHeight };
}

// The first index whose top is at least `y`; tops never decrease along the list.
function firstTopAtLeast(layout: MasonryLayout, y: number): number {
  let low = 0;
  let high = layout.top.length;
  while (low < high) {
    const middle = (low + high) >>> 1;
    if (layout.top[middle] < y) low = middle + 1;
    else high = middle;
  }
  return low;
}

export interface RenderRange {
  start: number;
  /** One past the last rendered index. */
  end: number;
}

/** The indexes to render: those that meet the viewport, widened by the overscan on each side. */
export function renderRange(layout: MasonryLayout, viewportTop: number, viewportHeight: number, overscan = OVERSCAN): RenderRange {
  const count = layout.top.length;
  if (count === 0) return { start: 0, end: 0 };
  const bottom = viewportTop + viewportHeight;
  let first = -1;
  let last = -1;
  for (let index = firstTopAtLeast(layout, viewportTop - layout.maxHeight); index < count && layout.top[index] <= bottom; index += 1) {
    if (layout.top[index] + layout.height[index] >= viewportTop) {
      if (first === -1) first = index;
      last = index;
    }
  }
  if (first === -1) {
    const near = Math.min(count - 1, firstTopAtLeast(layout, viewportTop));
    first = near;
    last = near;
  }
  return { start: Math.max(0, first - overscan), end: Math.min(count, last + 1 + overscan) };
}

/** Whether the paging marker below the list is within the margin of the viewport's bottom. */
export function isNearEnd(totalHeight: number, viewportTop: number, viewportHeight: number, margin = PAGING_MARGIN): boolean {
  return totalHeight - (viewportTop + viewportHeight) <= margin;
}
