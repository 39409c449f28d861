// The PDF reader's floating pill: the page counter, zoom out, the percentage (back to 100 %)
// and zoom in.
import { zoomPercent } from "../../documents/pdf-layout-rules";
import type { PdfControls } from "./pdf-reader-hooks";

const button =
  "flex h-7 min-w-7 items-center justify-center rounded-full px-2 text-[13px] text-paper-foreground/80 hover:bg-paper-foreground/10 disabled:opacity-35 disabled:hover:bg-transparent";

export function PdfZoomControls({ controls }: { controls: PdfControls }) {
  if (controls.pageCount === 0) return null;
  return (
    <div
      data-pdf-controls
      className="pointer-events-auto flex items-center gap-1 rounded-full bg-paper/90 px-2 py-1 shadow-lg ring-1 ring-paper-foreground/10 backdrop-blur"
    >
      <span data-pdf-page-counter aria-live="polite" className="px-2 text-[13px] tabular-nums text-paper-foreground/75">
        {controls.currentPage} / {controls.pageCount}
      </span>
      <span aria-hidden className="mx-1 h-4 w-px bg-ink/15" />
      <button type="button" className={button} aria-label="Zoom out" disabled={!controls.canZoomOut} onClick={controls.zoomOut}>
        −
      </button>
      <button type="button" className={`${button} tabular-nums`} aria-label="Fit to width" onClick={controls.resetZoom}>
        {zoomPercent(controls.zoom)}
      </button>
      <button type="button" className={button} aria-label="Zoom in" disabled={!controls.canZoomIn} onClick={controls.zoomIn}>
        +
      </button>
    </div>
  );
}
