// The sheets of a spreadsheet, as the native preview service reads them from its preview
// bundle: each one self-contained HTML without scripts, and whether its table was cut.
import { invoke } from "../pages/shell";

export interface QuickLookSheet {
  name: string;
  html: string;
  isCut: boolean;
}

/** How long the sheets stay cached after the page that showed them has gone. */
export const SHEET_CACHE_MS = 60_000;
/** The sheet frame appears this long after the page opens. */
export const SHEET_FRAME_DELAY_MS = 340;

export function previewDocument(path: string): Promise<QuickLookSheet[]> {
  return invoke<QuickLookSheet[]>("preview_document", { path });
}
