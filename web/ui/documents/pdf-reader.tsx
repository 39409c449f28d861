// The PDF reader: every page as a frame of its final size in one column, only the frames near
// the visible area drawn (canvas and text layer), a page counter with zoom controls and a
// download button. Loaded as a module of its own the first time a PDF is shown.
import { GlobalWorkerOptions, TextLayer, getDocument, type PDFDocumentProxy } from "pdfjs-dist";
import workerUrl from "pdfjs-dist/build/pdf.worker.min.mjs?url";
import { memo, useEffect, useRef, useState } from "react";
import { pdfDownloadName } from "../../documents/pdf-layout-rules";
import { Icon, icons } from "../kit/icons";
import { PdfZoomControls } from "./pdf-zoom-controls";
import { usePdfPageLayout, useVisiblePages } from "./pdf-reader-hooks";
import "./pdf-text-layer.css";

export const PDF_ASSETS_URL = "/pdfjs/";

// One worker for every reader of the window, made when this module loads.
if (typeof Worker !== "undefined" && !GlobalWorkerOptions.workerPort) {
  GlobalWorkerOptions.workerPort = new Worker(workerUrl, { type: "module", name: "pdf-worker" });
}

export interface PdfReaderProps {
  title: string;
  url: string;
  previewImage?: string;
  assetsUrl?: string;
  /** Saves the file under the download name; answers the sentence that says where. */
  onDownload?(fileName: string): Promise<string>;
  /** Opens the original file in the desktop's application for it. */
  onOpenOriginal?(): Promise<void>;
}

function failureText(error: unknown): string {
  return typeof error === "string" ? error : error instanceof Error ? error.message : String(error);
}

async function openPdf(url: string, assetsUrl: string, signal: AbortSignal) {
  const response = await fetch(url, { signal });
  if (!response.ok) throw new Error(`The PDF answered ${response.status}.`);
  const data = new Uint8Array(await response.arrayBuffer());
  const folder = assetsUrl.endsWith("/") ? assetsUrl : `${assetsUrl}/`;
  return getDocument({
    data,
    cMapUrl: `${folder}cmaps/`,
    cMapPacked: true,
    standardFontDataUrl: `${folder}standard_fonts/`,
    wasmUrl: `${folder}wasm/`,
    isEvalSupported: false,
    enableXfa: false,
  });
}

function downloadPdf(url: string, title: string) {
  const link = document.createElement("a");
  link.href = url;
  link.download = pdfDownloadName(title);
  link.rel = "noopener";
  document.body.append(link);
  link.click();
  link.remove();
}

const PdfPage = memo(function PdfPage({
  pdf,
  pageNumber,
  width,
  onDrawn,
}: {
  pdf: PDFDocumentProxy;
  pageNumber: number;
  width: number;
  onDrawn?: () => void;
}) {
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const textRef = useRef<HTMLDivElement>(null);
  useEffect(() => {
    let live = true;
    let cancel: (() => void) | undefined;
    void (async () => {
      const page = await pdf.getPage(pageNumber);
      const canvas = canvasRef.current;
      const text = textRef.current;
      if (!live || !canvas || !text) return;
      const viewport = page.getViewport({ scale: width / page.getViewport({ scale: 1 }).width });
      const ratio = window.devicePixelRatio || 1;
      canvas.width = Math.floor(viewport.width * ratio);
      canvas.height = Math.floor(viewport.height * ratio);
      const task = page.render({
        canvas,
        canvasContext: canvas.getContext("2d")!,
        viewport,
        transform: ratio === 1 ? undefined : [ratio, 0, 0, ratio, 0, 0],
      });
      cancel = () => task.cancel();
      await task.promise;
      if (!live) return;
      onDrawn?.();
      text.replaceChildren();
      text.style.setProperty("--total-scale-factor", String(viewport.scale));
      await new TextLayer({ textContentSource: page.streamTextContent(), container: text, viewport }).render();
    })().catch(() => undefined);
    return () => {
      live = false;
      cancel?.();
    };
  }, [pdf, pageNumber, width, onDrawn]);
  return (
    <>
      <canvas ref={canvasRef} className="absolute inset-0 size-full" />
      <div ref={textRef} className="textLayer" />
    </>
  );
});

export default function PdfReader({ title, url, previewImage, assetsUrl = PDF_ASSETS_URL, onDownload, onOpenOriginal }: PdfReaderProps) {
  const layout = usePdfPageLayout();
  const [said, setSaid] = useState<string | null>(null);
  const download = () => {
    if (!onDownload) return downloadPdf(url, title);
    setSaid(null);
    onDownload(pdfDownloadName(title)).then(setSaid, (error: unknown) => setSaid(failureText(error)));
  };
  const { loadPageSizes, setCurrentPage } = layout;
  const [pdf, setPdf] = useState<PDFDocumentProxy | null>(null);
  const [failed, setFailed] = useState(false);
  const [firstDrawn, setFirstDrawn] = useState(false);

  useEffect(() => {
    let live = true;
    const abort = new AbortController();
    let destroy: (() => void) | undefined;
    setPdf(null);
    setFailed(false);
    setFirstDrawn(false);
    openPdf(url, assetsUrl, abort.signal)
      .then(async (task) => {
        destroy = () => void task.destroy();
        if (!live) return destroy();
        const opened = await task.promise;
        await loadPageSizes(opened);
        if (live) setPdf(opened);
      })
      .catch((error) => {
        if (!live) return;
        console.error("❌ The PDF couldn't be opened.", error);
        setFailed(true);
      });
    return () => {
      live = false;
      abort.abort();
      destroy?.();
    };
  }, [url, assetsUrl, loadPageSizes]);

  const width = layout.pageWidth;
  const ready = pdf !== null && width > 0;
  const drawn = useVisiblePages(layout.containerRef, ready ? layout.ratios.length : 0, setCurrentPage);
  const [markFirstDrawn] = useState(() => () => setFirstDrawn(true));

  return (
    <section aria-label="PDF reader" data-pdf-reader className="relative size-full overflow-hidden bg-page-paper">
      <div ref={layout.containerRef} tabIndex={0} aria-label="PDF pages" className="size-full overflow-auto outline-none">
        {failed ? (
          <div role="alert" className="mx-auto mt-24 flex max-w-[420px] flex-col items-center gap-2 rounded-2xl bg-paper p-8 text-center shadow-lg ring-1 ring-paper-foreground/10">
            <p className="text-[15px] font-semibold text-paper-foreground">This document couldn’t be loaded.</p>
            <a
              href={url}
              target="_blank"
              rel="noreferrer noopener"
              className="text-[13px] text-accent underline"
              onClick={(event) => {
                if (!onOpenOriginal) return;
                event.preventDefault();
                setSaid(null);
                onOpenOriginal().catch((error: unknown) => setSaid(failureText(error)));
              }}
            >
              Open the original PDF
            </a>
          </div>
        ) : width > 0 ? (
          <div className="relative mx-auto flex flex-col items-center gap-4 py-8" style={{ width }}>
            {layout.ratios.map((ratio, index) => (
              <div
                key={index}
                data-page-number={index + 1}
                className="pdf-page relative shrink-0 bg-content-light shadow-[0_1px_8px_rgb(0_0_0/0.16)]"
                style={{ width, height: Math.round(width * ratio) }}
              >
                {pdf && drawn.has(index + 1) ? (
                  <PdfPage pdf={pdf} pageNumber={index + 1} width={width} onDrawn={index === 0 ? markFirstDrawn : undefined} />
                ) : null}
              </div>
            ))}
            {previewImage && !firstDrawn ? (
              <img src={previewImage} alt="" aria-hidden className="pointer-events-none absolute top-8 z-10 bg-content-light shadow-md" style={{ width }} />
            ) : null}
          </div>
        ) : null}
      </div>
      <button
        type="button"
        aria-label={`Download ${title}`}
        className="absolute top-3 right-4 flex size-9 items-center justify-center rounded-full bg-paper/90 text-paper-foreground/75 shadow ring-1 ring-paper-foreground/10 hover:text-paper-foreground"
        onClick={download}
      >
        <Icon icon={icons.download} size={16} />
      </button>
      {said ? (
        <p role="status" data-pdf-reader-status className="absolute top-14 right-4 max-w-[320px] rounded-xl bg-paper/95 px-3 py-2 text-[12.5px] text-paper-foreground/80 shadow ring-1 ring-paper-foreground/10">
          {said}
        </p>
      ) : null}
      <div className="pointer-events-none absolute inset-x-0 bottom-4 flex justify-center">
        <PdfZoomControls controls={layout.controls} />
      </div>
    </section>
  );
}
