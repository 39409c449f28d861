// Spreadsheets through the native sheet previews: a tab per sheet, the chosen sheet's HTML in a
// frame that runs no script and appears only a moment after the page opens, and a note when the
// sheet was cut.
import { useQuery } from "@tanstack/react-query";
import { useEffect, useState, type ReactNode } from "react";
import { SHEET_CACHE_MS, SHEET_FRAME_DELAY_MS, previewDocument } from "../../documents/sheet-preview";
import { cn } from "../kit/class-names";

export interface SheetViewerProps {
  /** The file's path relative to the library folder. */
  path: string;
  onOpenFile: () => void;
  fallback: ReactNode;
}

export function SheetViewer({ path, onOpenFile, fallback }: SheetViewerProps) {
  const sheets = useQuery({
    queryKey: ["document-sheets", path],
    queryFn: () => previewDocument(path),
    staleTime: Infinity,
    gcTime: SHEET_CACHE_MS,
    retry: false,
    refetchOnWindowFocus: false,
  });
  const [chosen, setChosen] = useState(0);
  const [frameDue, setFrameDue] = useState(false);
  useEffect(() => {
    const timer = setTimeout(() => setFrameDue(true), SHEET_FRAME_DELAY_MS);
    return () => clearTimeout(timer);
  }, []);

  if (sheets.isError) return <>{fallback}</>;
  const list = sheets.data ?? [];
  const sheet = list[Math.min(chosen, Math.max(0, list.length - 1))];
  const ready = frameDue && sheet !== undefined;
  return (
    <div data-sheet-viewer className="absolute inset-0 flex flex-col bg-page-paper text-page-ink">
      {list.length > 1 || sheet?.isCut ? (
        <div className="flex items-center gap-3 px-5 py-2">
          {sheet?.isCut ? (
            <p className="flex items-center gap-2 text-[12px] text-ink/65">
              First 4,096 rows
              <button type="button" className="rounded-full bg-ink/6 px-2.5 py-0.5 text-[12px] text-ink/80 hover:bg-ink/10" onClick={onOpenFile}>
                Open in another app
              </button>
            </p>
          ) : null}
          {list.length > 1 ? (
            <div role="tablist" aria-label="Sheets" className="document-sheet-tabs ml-auto">
              {list.map((entry, index) => (
                <button
                  key={index}
                  type="button"
                  role="tab"
                  aria-selected={entry === sheet}
                  className={cn("document-sheet-tab", entry === sheet && "document-sheet-tab-chosen")}
                  onClick={() => setChosen(index)}
                >
                  {entry.name || `Sheet ${index + 1}`}
                </button>
              ))}
            </div>
          ) : null}
        </div>
      ) : null}
      {ready ? (
        <iframe key={chosen} title={sheet.name || "Sheet"} sandbox="" srcDoc={sheet.html} className="min-h-0 w-full flex-1 border-0 bg-content-light" />
      ) : (
        <p className="py-16 text-center text-[14px] text-ink/65">Opening…</p>
      )}
    </div>
  );
}
