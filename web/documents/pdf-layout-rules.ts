// The numbers of the PDF reader: the base page width, the zoom steps, the drawing band and the
// download name.
export const PDF_MAX_BASE_WIDTH = 720;
export const PDF_MIN_BASE_WIDTH = 180;
export const PDF_WIDTH_ALLOWANCE = 64;
export const PDF_MIN_ZOOM = 0.5;
export const PDF_MAX_ZOOM = 2.5;
export const PDF_ZOOM_STEP = 0.25;
export const PDF_DRAW_MARGIN = 1200;

export function pdfBaseWidth(containerWidth: number): number {
  return Math.min(PDF_MAX_BASE_WIDTH, Math.max(PDF_MIN_BASE_WIDTH, containerWidth - PDF_WIDTH_ALLOWANCE));
}

export function steppedZoom(zoom: number, direction: 1 | -1): number {
  const next = Math.round((zoom + direction * PDF_ZOOM_STEP) * 100) / 100;
  return Math.min(PDF_MAX_ZOOM, Math.max(PDF_MIN_ZOOM, next));
}

export function pdfPageWidth(baseWidth: number, zoom: number): number {
  return Math.round(baseWidth * zoom);
}

export function zoomPercent(zoom: number): string {
  return `${Math.round(zoom * 100)}%`;
}

export function pdfDownloadName(title: string): string {
  return /\.pdf$/i.test(title) ? title : `${title}.pdf`;
}
