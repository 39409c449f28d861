// The PDF reader's code: loaded on first use, or ahead of it by the main window.
type PdfReaderModule = typeof import("./pdf-reader");

let loading: Promise<PdfReaderModule> | null = null;

export function loadPdfReader(): Promise<PdfReaderModule> {
  if (!loading) {
    loading = import("./pdf-reader");
    // A failed load is tried again at the next use.
    loading.catch(() => {
      loading = null;
    });
  }
  return loading;
}

// Loads the code without showing anything.
export function preloadPdfReader(): void {
  loadPdfReader().catch(() => undefined);
}
