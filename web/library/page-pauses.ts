// Long walks over a large library's rows let the page's other work in between slices.

export const ROWS_BETWEEN_PAUSES = 2_000;

export function nextTask(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}
