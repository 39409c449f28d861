// What the import page says in each phase: the card's lines, the figure or the words in its
// place, and the footer's buttons.
import type { XImportState } from "./x-bookmarks-import";

export type XImportAction = "open-x" | "close" | "done";

export interface XImportTexts {
  // "start" and "waiting": the line, the detail and whether a spinner shows.
  intro?: { line: string; detail: string; spinner: boolean };
  // "importing" and "done": the status line and the figure (or words in its place).
  status?: { text: string; done: boolean };
  figure?: { count: number; unit: string; below?: string };
  words?: { title: string; detail: string };
  footerNote?: string;
  secondary?: { label: string; action: XImportAction };
  primary: { label: string; action: XImportAction };
}

const grouped = new Intl.NumberFormat("en-US");

export function formatCount(count: number): string {
  return grouped.format(count);
}

export function xImportTexts({ phase, progress }: XImportState): XImportTexts {
  if (phase === "start" || phase === "waiting") {
    const waiting = phase === "waiting";
    return {
      intro: {
        line: "Your browser, with the Quarn extension",
        detail: waiting ? "Reading your bookmarks on X. Keep that tab open." : "X opens on your bookmarks and the import starts there.",
        spinner: waiting,
      },
      secondary: { label: waiting ? "Close" : "Cancel", action: "close" },
      primary: { label: waiting ? "Open X again" : "Open X in your browser", action: "open-x" },
    };
  }
  const done = phase === "done";
  const texts: XImportTexts = {
    status: { text: done ? "Imported to X bookmarks" : "Importing your bookmarks", done },
    primary: done ? { label: "Open X bookmarks", action: "done" } : { label: "Close", action: "close" },
  };
  if (!done) texts.footerNote = "Keeps going while the X tab is open";
  const { imported, alreadySaved } = progress;
  if (imported > 0) {
    texts.figure = {
      count: imported,
      unit: imported === 1 ? "post" : "posts",
      ...(alreadySaved > 0 && { below: `${formatCount(alreadySaved)} already in Quarn, skipped` }),
    };
  } else if (!done) {
    texts.words = { title: "Reading from X", detail: "Posts arrive a page at a time" };
  } else if (alreadySaved > 0) {
    texts.words = { title: "Up to date", detail: `${formatCount(alreadySaved)} ${alreadySaved === 1 ? "post" : "posts"} already in Quarn` };
  } else {
    texts.words = { title: "Nothing to import", detail: "Your X bookmarks are empty" };
  }
  return texts;
}

// The eight background cards: where each sits around the centre, its tilt, its text lines and
// whether it shows a media block.
export const BACKGROUND_CARDS = [
  { x: -400, y: -230, tilt: -6, lines: 3, media: true },
  { x: 10, y: -300, tilt: 3, lines: 2, media: false },
  { x: 400, y: -210, tilt: 7, lines: 3, media: false },
  { x: -440, y: 50, tilt: 4, lines: 2, media: false },
  { x: 430, y: 70, tilt: -5, lines: 2, media: true },
  { x: -380, y: 290, tilt: -3, lines: 3, media: false },
  { x: 30, y: 310, tilt: 5, lines: 2, media: true },
  { x: 390, y: 300, tilt: -7, lines: 3, media: false },
] as const;
