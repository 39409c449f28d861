// The PDF reader's state: the base width from its scroll container, the zoom, the page ratios
// and the current page; and the pages near enough to the visible area to be drawn.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type RefObject } from "react";
import {
  PDF_DRAW_MARGIN,
  PDF_MAX_ZOOM,
  PDF_MIN_ZOOM,
  pdfBaseWidth,
  pdfPageWidth,
  steppedZoom,
} from "../../documents/pdf-layout-rules";

export interface PageSizeSource {
  numPages: number;
  getPage(number: number): Promise<{ getViewport(options: { scale: number }): { width: number; height: number } }>;
}

export function usePdfPageLayout() {
  const containerRef = useRef<HTMLDivElement>(null);
  const [baseWidth, setBaseWidth] = useState(0);
  const [zoom, setZoom] = useState(1);
  const [ratios, setRatios] = useState<number[]>([]);
  const [currentPage, setCurrentPage] = useState(1);

  useLayoutEffect(() => {
    const container = containerRef.current;
    if (!container) return;
    const measure = () => setBaseWidth(pdfBaseWidth(container.clientWidth));
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(container);
    return () => observer.disconnect();
  }, []);

  const loadPageSizes = useCallback(async (pdf: PageSizeSource) => {
    const pages = await Promise.all(
      Array.from({ length: pdf.numPages }, (_, index) =>
        pdf.getPage(index + 1).then((page) => {
          const { width, height } = page.getViewport({ scale: 1 });
          return width > 0 ? height / width : 1.294;
        }),
      ),
    );
    setRatios(pages);
    setCurrentPage(1);
  }, []);

  return {
    containerRef,
    pageWidth: baseWidth === 0 ? 0 : pdfPageWidth(baseWidth, zoom),
    ratios,
    loadPageSizes,
    setCurrentPage,
    controls: {
      currentPage,
      pageCount: ratios.length,
      zoom,
      canZoomOut: zoom > PDF_MIN_ZOOM,
      canZoomIn: zoom < PDF_MAX_ZOOM,
      zoomOut: () => setZoom((value) => steppedZoom(value, -1)),
      zoomIn: () => setZoom((value) => steppedZoom(value, 1)),
      resetZoom: () => setZoom(1),
    },
  };
}

export type PdfControls = ReturnType<typeof usePdfPageLayout>["controls"];

function pageOf(element: Element): number {
  return Number((element as HTMLElement).dataset.pageNumber);
}

/** Pages drawn while their frame is within 1,200 px of the visible area; the current page at the middle line. */
export function useVisiblePages(
  container: RefObject<HTMLElement | null>,
  pageCount: number,
  setCurrentPage: (page: number) => void,
): ReadonlySet<number> {
  const [drawn, setDrawn] = useState<ReadonlySet<number>>(() => new Set([1]));
  useEffect(() => {
    const root = container.current;
    if (!root || pageCount === 0) return;
    const near = new IntersectionObserver(
      (entries) =>
        setDrawn((previous) => {
          const next = new Set(previous);
          for (const entry of entries) {
            if (entry.isIntersecting) next.add(pageOf(entry.target));
            else next.delete(pageOf(entry.target));
          }
          return next;
        }),
      { root, rootMargin: `${PDF_DRAW_MARGIN}px 0px ${PDF_DRAW_MARGIN}px 0px` },
    );
    const middle = new IntersectionObserver(
      (entries) => {
        for (const entry of entries) if (entry.isIntersecting) setCurrentPage(pageOf(entry.target));
      },
      { root, rootMargin: "-50% 0px -50% 0px" },
    );
    for (const frame of root.querySelectorAll("[data-page-number]")) {
      near.observe(frame);
      middle.observe(frame);
    }
    return () => {
      near.disconnect();
      middle.disconnect();
    };
  }, [container, pageCount, setCurrentPage]);
  return drawn;
}
