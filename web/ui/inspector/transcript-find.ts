// Finding in a transcript: every case-insensitive occurrence in the segments' text, stepped through
// with wrapping.

export interface TranscriptMatch {
  segment: number;
  start: number;
  end: number;
}

export function transcriptMatches(segments: readonly { text: string }[], query: string): TranscriptMatch[] {
  const needle = query.toLowerCase();
  if (needle === "") return [];
  const matches: TranscriptMatch[] = [];
  segments.forEach((segment, index) => {
    const haystack = segment.text.toLowerCase();
    let from = haystack.indexOf(needle);
    while (from !== -1) {
      matches.push({ segment: index, start: from, end: from + needle.length });
      from = haystack.indexOf(needle, from + needle.length);
    }
  });
  return matches;
}

export function stepMatch(current: number, count: number, step: 1 | -1): number {
  if (count === 0) return 0;
  return (current + step + count) % count;
}

/** "<i> of <n>", or "None" when nothing matches. */
export function matchCountText(current: number, count: number): string {
  return count === 0 ? "None" : `${current + 1} of ${count}`;
}

export const WHEEL_PAUSE_MS = 4_000;

/** Whether the heard segment is kept in view: only while playing or started, and not just after a wheel scroll. */
export function followsPlayback(started: boolean, lastWheelAt: number | null, now: number): boolean {
  return started && (lastWheelAt === null || now - lastWheelAt >= WHEEL_PAUSE_MS);
}

/** The segment being heard at a time: the last that starts at or before it. */
export function segmentAt(segments: readonly { start: number; end: number }[], time: number): number {
  let heard = -1;
  for (let index = 0; index < segments.length; index++) {
    if (segments[index].start <= time) heard = index;
    else break;
  }
  return heard;
}
