// Documents: the Markdown, CSV and Word document page, the sheet page, and the fallback stage with the format, the size and
// the reason, which opens the file with the desktop's default application for its type (never
// running it) or shows it in the file manager.
import { loadPdfReader } from "../documents/pdf-reader-loader";
import { pdfDownloadName } from "../../documents/pdf-layout-rules";
import { exportFileName } from "../../library/record/export-file-name";
import { invoke } from "../../pages/shell";
import { useQuery } from "@tanstack/react-query";
import { Suspense, lazy, useEffect, useRef, useState } from "react";
import { documentFormatLabel } from "../../documents/document-kinds";
import { readMarkdownInWorker } from "../../documents/markdown";
import type { ItemContentOf } from "../../library/record/item-record";
import { absoluteItemFilePath, itemFilePath } from "../../library/native-command-bridge";
import { openPath, revealInFileManager } from "../../pages/services/external-opener";
import { showInFileManagerLabel } from "../../pages/services/desktop-wording";
import { openUrl } from "../../pages/shell";
import { resolvedAddress } from "../cards/card-support";
import { defaultClipboardRoute } from "../actions/item-clipboard";
import { SheetViewer } from "../documents/sheet-viewer";
import { Icon, icons } from "../kit/icons";
import { shortcutText } from "../layout/layout-shortcuts";
import { useUiSound } from "../sounds/use-sound-patch";
import { GridBackdrop } from "./grid-backdrop";
import { isOpenableDocumentLink } from "./item-page-rules";
import { PageBodyBoundary } from "./page-body-boundary";

type Item = { id: string };
type DocumentContent = ItemContentOf<"document">;

const button = "inline-flex items-center gap-1.5 rounded-full border border-ink/10 bg-ink/5 px-3.5 py-1.5 text-[13px] text-ink/85 hover:bg-ink/10";
const paperButton = "inline-flex items-center gap-1.5 rounded-full border border-paper-foreground/10 bg-paper-foreground/5 px-3.5 py-1.5 text-[13px] text-paper-foreground/85 hover:bg-paper-foreground/10";

function localPath(item: Item, content: DocumentContent): string | null {
  try {
    return content.url.startsWith("files/") ? absoluteItemFilePath(item, content.url) : null;
  } catch {
    return null;
  }
}

function logged(action: Promise<void>): void {
  void action.catch((error) => console.error("❌ The document couldn't be opened.", error));
}

export function openDocumentFile(item: Item, content: DocumentContent): void {
  const path = localPath(item, content);
  if (path) logged(openPath(path));
}

export function DocumentFallback({ item, content, reason }: { item: Item; content: DocumentContent; reason?: string }) {
  const path = localPath(item, content);
  const format = documentFormatLabel(content.extension);
  return (
    <div data-document-fallback className="flex flex-col items-center gap-4 rounded-2xl bg-paper px-10 py-12 text-center shadow-xl ring-1 ring-ink/10">
      <span className="flex size-16 items-center justify-center rounded-2xl bg-paper-foreground/6 text-[12px] font-bold tracking-wide text-paper-foreground/70">
        {content.extension ? content.extension.toUpperCase() : <Icon icon={icons.file} size={24} />}
      </span>
      <p className="max-w-[520px] truncate text-[17px] font-semibold text-paper-foreground">{content.name}</p>
      <p className="text-[13px] text-paper-foreground/70">{[format, content.size, reason].filter(Boolean).join(" · ")}</p>
      {path ? (
        <div className="flex gap-2">
          <button type="button" className={paperButton} onClick={() => logged(openPath(path))}>
            <Icon icon={icons.arrowUpRight} size={13} />
            Open
          </button>
          <button type="button" className={paperButton} onClick={() => logged(revealInFileManager(path))}>
            <Icon icon={icons.folder} size={13} />
            {showInFileManagerLabel()}
          </button>
        </div>
      ) : null}
    </div>
  );
}

// The viewers and their readers load with the first document opened, not with the window.
const DocumentView = lazy(() => import("../documents/document-view").then((module) => ({ default: module.DocumentView })));

type FetchedDocument = { format: "markdown" | "csv"; text: string } | { format: "word"; data: Uint8Array };

async function fetchDocument(address: string, format: DocumentFormat): Promise<FetchedDocument> {
  const response = await fetch(address);
  if (!response.ok) throw new Error(`The file answered ${response.status}.`);
  if (format === "word") return { format, data: new Uint8Array(await response.arrayBuffer()) };
  return { format, text: await response.text() };
}

type DocumentFormat = "markdown" | "csv" | "word";

/** Links in documents open in the browser, and only for http, https and mailto. */
export function openDocumentLink(target: string): void {
  if (!isOpenableDocumentLink(target)) return;
  void openUrl(target).catch((error) => console.error("❌ A document link couldn't be opened.", error));
}

function FindInTable({ value, onChange }: { value: string; onChange(value: string): void }) {
  const ref = useRef<HTMLInputElement>(null);
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if ((event.ctrlKey || event.metaKey) && !event.altKey && event.key.toLowerCase() === "f") {
        event.preventDefault();
        ref.current?.focus();
        ref.current?.select();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);
  return (
    <label className="flex items-center gap-2 rounded-full border border-ink/10 bg-ink/5 px-3 py-1 text-[13px] text-ink/85">
      <Icon icon={icons.search} size={13} />
      <input
        ref={ref}
        type="search"
        aria-label="Find in table"
        placeholder="Find in table"
        value={value}
        onChange={(event) => onChange(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Escape" && value) {
            event.stopPropagation();
            onChange("");
          }
        }}
        className="w-48 bg-transparent outline-none placeholder:text-ink/45"
      />
      <kbd className="text-[11px] text-ink/65">{shortcutText("F")}</kbd>
    </label>
  );
}

export function DocumentPage({ item, content, format }: { item: Item; content: DocumentContent; format: DocumentFormat }) {
  const address = resolvedAddress(item, content.url);
  const play = useUiSound();
  const [find, setFind] = useState("");
  const [wordText, setWordText] = useState("");
  const file = useQuery({
    queryKey: ["item-document", item.id, content.url, format],
    queryFn: () => fetchDocument(address!, format),
    enabled: address !== undefined,
    retry: false,
    staleTime: Infinity,
    gcTime: 60_000,
    refetchOnWindowFocus: false,
  });
  const opened = file.data;
  const copyText = opened ? ("text" in opened ? opened.text : wordText) : "";
  const opening = <p className="py-16 text-center text-[14px] text-ink/65">Opening document…</p>;
  let body;
  if (file.isPending) body = opening;
  else if (file.isError)
    body = (
      <div className="flex flex-col items-center gap-2 py-16 text-center">
        <p className="text-[16px] font-semibold text-ink">This file can’t be previewed</p>
        <p className="text-[13px] text-ink/65">Open the original file to view it in its desktop app.</p>
        <button type="button" className={`${button} mt-2`} onClick={() => openDocumentFile(item, content)}>
          Open file
        </button>
      </div>
    );
  else if ("text" in opened! ? opened.text.trim() === "" : opened!.data.byteLength === 0)
    body = (
      <div className="flex flex-col items-center gap-1 py-16 text-center">
        <p className="text-[16px] font-semibold text-ink">Empty file</p>
        <p className="text-[13px] text-ink/65">There is nothing to preview yet.</p>
      </div>
    );
  else
    body = (
      <Suspense fallback={opening}>
        <DocumentView document={opened!} onOpenLink={openDocumentLink} onText={setWordText} find={find} readMarkdown={readMarkdownInWorker} />
      </Suspense>
    );
  return (
    <div data-document-page={format} className="absolute inset-0 overflow-y-auto bg-page-paper text-page-ink">
      <div className="sticky top-0 z-10 flex justify-end bg-page-paper/85 px-6 py-2 backdrop-blur">
        {format === "csv" ? (
          <FindInTable value={find} onChange={setFind} />
        ) : (
          <button
            type="button"
            className={button}
            disabled={!copyText}
            onClick={() => {
              if (copyText) void defaultClipboardRoute().writeText(copyText).then(() => play("copied"), () => undefined);
            }}
          >
            <Icon icon={icons.copy} size={13} />
            Copy text
          </button>
        )}
      </div>
      <div className={format === "csv" ? "w-full px-6 pb-12" : "mx-auto w-full max-w-[820px] px-10 pb-24"}>{body}</div>
    </div>
  );
}

/** Spreadsheets: the native sheet previews, or the fallback when there are none. */
export function SheetPage({ item, content }: { item: Item; content: DocumentContent }) {
  const fallback = (
    <GridBackdrop className="absolute inset-0 overflow-y-auto">
      <div className="mx-auto flex w-full max-w-[860px] flex-1 flex-col justify-center px-6 py-10">
        <DocumentFallback item={item} content={content} />
      </div>
    </GridBackdrop>
  );
  let path: string | null = null;
  try {
    path = content.url.startsWith("files/") ? itemFilePath(item, content.url) : null;
  } catch {
    path = null;
  }
  if (!path) return fallback;
  return <SheetViewer path={path} onOpenFile={() => openDocumentFile(item, content)} fallback={fallback} />;
}

const PdfReader = lazy(loadPdfReader);

// A download name the Downloads folder can take: the reader's own, else the title made safe.
function plainDownloadName(wished: string, title: string): string {
  if (!/[\\/\p{Cc}]/u.test(wished) && !wished.startsWith(".")) return wished;
  return exportFileName(title, "original.pdf") || "Document.pdf";
}

function failureText(error: unknown): string {
  return typeof error === "string" ? error : error instanceof Error ? error.message : String(error);
}

// Saves the item's file into the Downloads folder under a free name.
async function saveToDownloads(item: Item & { title: string }, content: DocumentContent, wished: string): Promise<string> {
  const saved = await invoke<string>("save_library_file_to_downloads", { path: itemFilePath(item, content.url), fileName: plainDownloadName(wished, item.title) });
  return `Saved to Downloads as “${saved.slice(saved.lastIndexOf("/") + 1)}”.`;
}

/** PDFs: the reader, loaded on first use, with the thumbnail on a paper sheet until it is ready. */
export function PdfPage({ item, content }: { item: Item & { title: string; thumbnail?: string }; content: DocumentContent }) {
  const address = resolvedAddress(item, content.url);
  const preview = resolvedAddress(item, item.thumbnail);
  const placeholder = (
    <div className="absolute inset-0 overflow-hidden bg-page-paper">
      <div className="mx-auto mt-8 aspect-[1/1.294] w-full max-w-[720px] bg-content-light shadow-[0_1px_8px_rgb(0_0_0/0.16)]">
        {preview ? <img src={preview} alt="" className="w-full" /> : null}
      </div>
    </div>
  );
  const local = content.url.startsWith("files/");
  const download = (wished: string) => saveToDownloads(item, content, wished);
  const openOriginal = async () => {
    const path = localPath(item, content);
    if (path) await openPath(path);
  };
  const failed = <PdfFallback address={address} onDownload={local ? () => download(pdfDownloadName(item.title)) : undefined} name={content.name} />;
  if (!address) return failed;
  return (
    <div data-pdf-page className="absolute inset-0">
      <PageBodyBoundary fallback={failed}>
        <Suspense fallback={placeholder}>
          <PdfReader title={item.title} url={address} previewImage={preview} onDownload={local ? download : undefined} onOpenOriginal={local ? openOriginal : undefined} />
        </Suspense>
      </PageBodyBoundary>
    </div>
  );
}

// What shows when the reader itself fails: the original can still be saved.
function PdfFallback({ address, name, onDownload }: { address?: string; name: string; onDownload?: () => Promise<string> }) {
  const [said, setSaid] = useState<string | null>(null);
  return (
    <div className="flex flex-col items-center gap-2 py-24 text-center">
      <p className="text-[15px] font-semibold text-ink">The PDF preview couldn’t open. Your file is still available.</p>
      {address ? (
        <a
          href={address}
          download={name || undefined}
          className="text-[13px] text-accent underline"
          onClick={(event) => {
            if (!onDownload) return;
            event.preventDefault();
            onDownload().then(setSaid, (error: unknown) => setSaid(failureText(error)));
          }}
        >
          Download original PDF
        </a>
      ) : null}
      {said ? (
        <p role="status" className="text-[12.5px] text-ink/70">
          {said}
        </p>
      ) : null}
    </div>
  );
}
