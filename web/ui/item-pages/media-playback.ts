// What the pages' players share: one player sounds at a time, and the clock text "m:ss".
export function playOnly(element: HTMLMediaElement): void {
  for (const other of document.querySelectorAll<HTMLMediaElement>("audio, video")) if (other !== element && !other.paused) other.pause();
  void element.play().catch(() => {});
}

const OGG_EXTENSIONS = new Set(["ogg", "oga", "ogv", "opus", "spx"]);

// How much a page's player loads ahead. An Ogg file states no length: the web view's Ogg demuxer
// finds it in the file's last page only when it reads the file itself, which it does from the
// engine's on-disk copy of a fully preloaded file. Streamed, it keeps an estimate from the first
// pages, ends the recording there and clamps seeks to it.
export function pagePreload(file: { extension?: string; mimeType?: string }): "auto" | "metadata" {
  const ogg = OGG_EXTENSIONS.has(file.extension?.toLowerCase() ?? "") || /\/ogg\b/i.test(file.mimeType ?? "");
  return ogg ? "auto" : "metadata";
}

export function clock(seconds: number): string {
  const whole = Math.max(0, Math.floor(seconds));
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, "0")}`;
}

// Lets go of a media element that is leaving the page: stops it and drops its source, so the
// engine ends the element's loading at once instead of when it is collected.
export function releaseMedia(element: HTMLMediaElement | null): void {
  if (!element) return;
  element.pause();
  element.removeAttribute("src");
  element.load();
}
