// What the pages' players share: one player sounds at a time, and the clock text "m:ss".
export function playOnly(element: HTMLMediaElement): void {
  for (const other of document.querySelectorAll<HTMLMediaElement>("audio, video")) if (other !== element && !other.paused) other.pause();
  void element.play().catch(() => {});
}

export function clock(seconds: number): string {
  const whole = Math.max(0, Math.floor(seconds));
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, "0")}`;
}
