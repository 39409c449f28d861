// Documents: the Markdown document page, and the fallback stage with the format, the size and
// the reason, which opens the file with the desktop's default application for its type (never
// running it) or shows it in the file manager.
import { useQuery } from "@tanstack/react-query";
import { documentFormatLabel } from "../../documents/document-kinds";
import type { ItemContentOf } from "../../library/item-record";
import { absoluteItemFilePath } from "../../library/native-command-bridge";
import { openPath, revealInFileManager } from "../../pages/services/external-opener";
import { showInFileManagerLabel } from "../../pages/services/desktop-wording";
import { resolvedAddress } from "../cards/card-support";
import { defaultClipboardRoute } from "../actions/item-clipboard";
import { Icon, icons } from "../kit/icons";
import { useUiSound } from "../sounds/use-sound-patch";
import { MarkdownPageView } from "./markdown-page-view";

type Item = { id: string };
type DocumentContent = ItemContentOf<"document">;

const button = "inline-flex items-center gap-1.5 rounded-full border border-ink/10 bg-ink/5 px-3.5 py-1.5 text-[13px] text-ink/85 hover:bg-ink/10";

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
      <span className="flex size-16 items-center justify-center rounded-2xl bg-ink/6 text-[12px] font-bold tracking-wide text-ink/70">
        {content.extension ? content.extension.toUpperCase() : <Icon icon={icons.file} size={24} />}
      </span>
      <p className="max-w-[520px] truncate text-[17px] font-semibold text-ink">{content.name}</p>
      <p className="text-[13px] text-ink/60">{[format, content.size, reason].filter(Boolean).join(" · ")}</p>
      {path ? (
        <div className="flex gap-2">
          <button type="button" className={button} onClick={() => logged(openPath(path))}>
            <Icon icon={icons.arrowUpRight} size={13} />
            Open
          </button>
          <button type="button" className={button} onClick={() => logged(revealInFileManager(path))}>
            <Icon icon={icons.folder} size={13} />
            {showInFileManagerLabel()}
          </button>
        </div>
      ) : null}
    </div>
  );
}

async function fetchText(address: string): Promise<string> {
  const response = await fetch(address);
  if (!response.ok) throw new Error(`The file answered ${response.status}.`);
  return response.text();
}

export function MarkdownDocumentPage({ item, content }: { item: Item; content: DocumentContent }) {
  const address = resolvedAddress(item, content.url);
  const play = useUiSound();
  const file = useQuery({
    queryKey: ["item-document", item.id, content.url],
    queryFn: () => fetchText(address!),
    enabled: address !== undefined,
    retry: false,
    staleTime: Infinity,
    gcTime: 60_000,
    refetchOnWindowFocus: false,
  });
  let body;
  if (file.isPending) body = <p className="py-16 text-center text-[14px] text-ink/55">Opening document…</p>;
  else if (file.isError)
    body = (
      <div className="flex flex-col items-center gap-2 py-16 text-center">
        <p className="text-[16px] font-semibold text-ink">This file can’t be previewed</p>
        <p className="text-[13px] text-ink/60">Open the original file to view it in its desktop app.</p>
        <button type="button" className={`${button} mt-2`} onClick={() => openDocumentFile(item, content)}>
          Open file
        </button>
      </div>
    );
  else if (file.data.trim() === "")
    body = (
      <div className="flex flex-col items-center gap-1 py-16 text-center">
        <p className="text-[16px] font-semibold text-ink">Empty file</p>
        <p className="text-[13px] text-ink/60">There is nothing to preview yet.</p>
      </div>
    );
  else body = <MarkdownPageView markdown={file.data} headingLinks />;
  return (
    <div data-document-page className="absolute inset-0 overflow-y-auto bg-page-paper text-page-ink">
      <div className="sticky top-0 z-10 flex justify-end bg-page-paper/85 px-6 py-2 backdrop-blur">
        <button
          type="button"
          className={button}
          disabled={!file.data}
          onClick={() => {
            if (file.data) void defaultClipboardRoute().writeText(file.data).then(() => play("copied"), () => undefined);
          }}
        >
          <Icon icon={icons.copy} size={13} />
          Copy text
        </button>
      </div>
      <div className="mx-auto w-full max-w-[820px] px-10 pb-24">{body}</div>
    </div>
  );
}
