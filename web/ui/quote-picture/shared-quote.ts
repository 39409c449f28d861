// The quote that is shared as a picture, the hand-overs and props of its share dialog, and the
// picture's file name.
import { exportFileName } from "../../library/record/export-file-name";

export interface SharedQuote {
  text: string;
  translation?: string;
  language?: string;
  by?: string;
  work?: string;
}

export interface QuoteShareActions {
  onCopyPicture(picture: Blob): Promise<void>;
  onDownloadPicture(picture: Blob, fileName: string): Promise<void>;
  onOpenLink(url: string): void;
}

export interface QuoteShareDialogProps extends QuoteShareActions {
  quote: SharedQuote;
  open: boolean;
  onOpenChange(open: boolean): void;
}

/** "Quote by <author>.png", else "Quote.png". */
export function quotePictureFileName(quote: Pick<SharedQuote, "by">): string {
  const by = quote.by?.trim();
  return exportFileName(by ? `Quote by ${by}` : "Quote", "picture.png");
}
