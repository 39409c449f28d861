// A Word file drawn by the Word renderer (loaded on first use) as pages, scaled down to fit the
// view's width and never up. The archive is unpacked within the size cap first; its link
// targets pass the document URL rule and a click on one goes to `onOpenLink`, so a document
// never navigates the window.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { isSafeUrl } from "../../documents/markdown";
import { TOO_LARGE_UNPACKED, checkedZip } from "../../documents/zip-entries";
import { followDocumentLink } from "./markdown-document-view";
import "./word-document-view.css";

/** Link targets the URL rule refuses are emptied; no link opens a window of its own. */
export function neutraliseWordLinks(root: HTMLElement) {
  for (const link of root.querySelectorAll("a[href], area[href]")) {
    const href = link.getAttribute("href") ?? "";
    if (!isSafeUrl(href)) link.setAttribute("href", "");
    link.removeAttribute("target");
  }
  for (const element of root.querySelectorAll("[src]")) {
    const src = element.getAttribute("src") ?? "";
    if (!/^(data|blob):/i.test(src) && !isSafeUrl(src)) element.removeAttribute("src");
  }
}

export function wordFitZoom(outerWidth: number, pageWidth: number): number {
  return pageWidth > 0 ? Math.min(1, outerWidth / pageWidth) : 1;
}

type Failure = { data: Uint8Array; sentence?: string };

export interface WordDocumentViewProps {
  document: Uint8Array;
  onText?: (text: string) => void;
  onOpenLink: (target: string) => void;
}

export function WordDocumentView({ document: data, onText, onOpenLink }: WordDocumentViewProps) {
  const outerRef = useRef<HTMLDivElement>(null);
  const innerRef = useRef<HTMLDivElement>(null);
  const [failure, setFailure] = useState<Failure | null>(null);
  const [drawnFor, setDrawnFor] = useState<Uint8Array | null>(null);
  const onTextRef = useRef(onText);
  onTextRef.current = onText;

  const fit = () => {
    const outer = outerRef.current;
    const inner = innerRef.current;
    if (!outer || !inner) return;
    inner.style.setProperty("zoom", "1");
    const page = inner.querySelector<HTMLElement>("section.docx");
    if (!page) return;
    inner.style.setProperty("zoom", String(wordFitZoom(outer.clientWidth, page.offsetWidth)));
  };

  useEffect(() => {
    let live = true;
    const inner = innerRef.current;
    setFailure(null);
    setDrawnFor(null);
    void (async () => {
      const checked = checkedZip(data);
      const { renderAsync } = await import("docx-preview");
      if (!live || !inner) return;
      await renderAsync(checked, inner, inner, {
        className: "docx",
        inWrapper: true,
        breakPages: true,
        renderAltChunks: false,
        useBase64URL: true,
        experimental: false,
      });
      if (!live) return;
      neutraliseWordLinks(inner);
      fit();
      setDrawnFor(data);
      onTextRef.current?.(inner.innerText);
    })().catch((error: unknown) => {
      if (!live) return;
      inner?.replaceChildren();
      setFailure({ data, sentence: error instanceof Error && error.message === TOO_LARGE_UNPACKED ? error.message : undefined });
    });
    return () => {
      live = false;
      inner?.replaceChildren();
    };
  }, [data]);

  useLayoutEffect(() => {
    const outer = outerRef.current;
    if (!outer || drawnFor !== data) return;
    const observer = new ResizeObserver(() => fit());
    observer.observe(outer);
    return () => observer.disconnect();
  }, [drawnFor, data]);

  const failed = failure?.data === data ? failure : null;
  return (
    <div
      ref={outerRef}
      className="document-word"
      data-word-drawn={drawnFor === data ? "" : undefined}
      onClick={(event) => followDocumentLink(event, onOpenLink)}
    >
      {failed ? (
        <div className="flex flex-col items-center gap-1 py-16 text-center outline-none">
          <p className="document-unreadable">Can’t draw this document</p>
          {failed.sentence ? <p className="text-[13px] text-ink/65">{failed.sentence}</p> : null}
        </div>
      ) : null}
      <div ref={innerRef} hidden={failed !== null} />
    </div>
  );
}
