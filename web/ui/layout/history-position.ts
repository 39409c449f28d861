// Whether the header's back and forward buttons can move: the router keeps the index of the
// current history entry in the history state; the highest index seen bounds the way forward.
export interface HistoryPosition {
  index: number;
  highest: number;
}

export function nextHistoryPosition(previous: HistoryPosition, index: number, movedThroughHistory: boolean): HistoryPosition {
  return { index, highest: movedThroughHistory ? Math.max(previous.highest, index) : index };
}

export const canGoBack = (position: HistoryPosition) => position.index > 0;
export const canGoForward = (position: HistoryPosition) => position.index < position.highest;
