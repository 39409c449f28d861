// The keys of a segmented control: Right and Down go to the next item, Left and Up to the
// previous, wrapping at both ends.

export function segmentedKeyTarget(key: string, index: number, count: number): number | undefined {
  if (count <= 0) return undefined;
  if (key === "ArrowRight" || key === "ArrowDown") return (index + 1) % count;
  if (key === "ArrowLeft" || key === "ArrowUp") return (index - 1 + count) % count;
  return undefined;
}
