// Sharing a quote as a picture: the three hand-overs the quote's share dialog is given (copy the
// picture, save it to Downloads, open a link in the browser) and the host that shows the dialog.
import { lazy, Suspense, useSyncExternalStore, type ComponentType } from "react";
import type { ItemRecord } from "../../library/record/item-record";
import { openUrl } from "../../pages/shell";
import type { QuoteShareActions, QuoteShareDialogProps, SharedQuote } from "../quote-picture/shared-quote";
import { copyPicture, defaultClipboardRoute, savePictureToDownloads, type ClipboardRoute } from "./item-clipboard";

// The quote picture dialog; its designer and rasteriser load when a quote is first shared.
const QuotePictureDesigner = lazy(() => import("../quote-picture/quote-picture-designer"));

function LoadedQuotePictureDesigner(props: QuoteShareDialogProps) {
  return (
    <Suspense fallback={null}>
      <QuotePictureDesigner {...props} />
    </Suspense>
  );
}

export const QUOTE_SHARE_DIALOG: ComponentType<QuoteShareDialogProps> | null = LoadedQuotePictureDesigner;

export function canShareQuotes(): boolean {
  return QUOTE_SHARE_DIALOG !== null;
}

async function bytesOf(picture: Blob): Promise<Uint8Array> {
  return new Uint8Array(await picture.arrayBuffer());
}

export function quoteShareActions(
  route: () => ClipboardRoute = defaultClipboardRoute,
  open: (url: string) => Promise<void> = (url) => openUrl(url),
): QuoteShareActions {
  return {
    async onCopyPicture(picture) {
      await copyPicture(await bytesOf(picture), picture.type || "image/png", route());
    },
    async onDownloadPicture(picture, fileName) {
      await savePictureToDownloads(await bytesOf(picture), fileName);
    },
    onOpenLink(url) {
      void open(url).catch((error) => console.error("❌ The link couldn't be opened.", error));
    },
  };
}

// The quote being shared: one at a time for the window.
let shared: SharedQuote | null = null;
const listeners = new Set<() => void>();

export function shareQuote(item: Pick<ItemRecord, "content">): void {
  if (item.content.kind !== "quote") return;
  shared = item.content.quote;
  for (const listener of listeners) listener();
}

function closeShare(): void {
  shared = null;
  for (const listener of listeners) listener();
}

export function QuoteShareHost() {
  const quote = useSyncExternalStore(
    (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    () => shared,
    () => shared,
  );
  const Dialog = QUOTE_SHARE_DIALOG;
  if (!Dialog || !quote) return null;
  return <Dialog quote={quote} open onOpenChange={(open) => !open && closeShare()} {...quoteShareActions()} />;
}
