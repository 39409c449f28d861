// One inbox entry made into library items through the capture controller, without the heads-up
// display: pages and links saved and prepared, notes, quotes credited when the AI can tell who
// said them, pictures fetched and converted, and X bookmark batches handed to the import.
import type { LibraryAiService } from "../../enrichment/library-ai-service";
import { quotesForSelection } from "../../enrichment/quotes/selection-quotes";
import type { ItemRecord } from "../../library/record/item-record";
import { createLogger, type Logger } from "../../library/logger";
import { newQuoteItem, newTextItem, type ItemContext } from "../../library/repositories/new-items";
import type { CaptureController } from "../capture-controller";
import type { FileCaptureInput } from "../item-from-file";
import type { InboxEntry, NoteEntry, XBookmarksBatch } from "./inbox-entries";

export const QUOTE_CREDIT_WARNING = "⚠️ Couldn't tell who said a saved quote; keeping its words.";
export const LIBRARY_CLOSED = "The library isn't open.";

const quiet = { showHud: false } as const;

export interface InboxEntryCaptureDependencies {
  controller: Pick<CaptureController, "capturePage" | "captureLink" | "captureDraft" | "captureItem" | "captureFiles" | "captureItemsTogether">;
  context: ItemContext;
  readAi(): Promise<Pick<LibraryAiService, "hasAi" | "attributeQuotes">>;
  // The link-enrichment queue waits after the provider refused.
  pauseForProvider(): void;
  fetchPicture(address: string, name: string): Promise<File>;
  itemFromFile(file: File): Promise<Pick<FileCaptureInput, "item" | "files">>;
  receiveXBookmarks(batch: XBookmarksBatch): Promise<void>;
  refreshItems(): void;
  logger?: Logger;
}

function pageAction(href: string): NonNullable<ItemRecord["sourceAction"]> {
  return { href, label: "Open page", provider: "website" };
}

/** The file name of a saved picture: the address's last path segment, else its alt text, else "Image". */
export function savedPictureName(entry: { imageUrl?: string; alt?: string }): string {
  const path = (entry.imageUrl ?? "").split(/[?#]/)[0];
  return path.slice(path.lastIndexOf("/") + 1) || entry.alt || "Image";
}

// Every controller call answers nothing while no library is open: that capture did not happen.
function saved<T>(result: T | undefined): T {
  if (result === undefined) throw new Error(LIBRARY_CLOSED);
  return result;
}

/**
 * The context with a clock that never gives the same millisecond twice (nor goes back), so
 * items made together keep their order in the lists, which sort by creation time.
 */
export function risingClock(context: ItemContext): ItemContext {
  let last = -Infinity;
  return {
    ...context,
    now: () => {
      last = Math.max(context.now().getTime(), last + 1);
      return new Date(last);
    },
  };
}

/** Notes that followed one another in the inbox, made as `captureDraft` makes them and saved in one write. */
export async function captureInboxNotes(entries: readonly NoteEntry[], deps: Pick<InboxEntryCaptureDependencies, "controller" | "context">): Promise<void> {
  const items = entries.map((entry) => newTextItem("note", entry.text, deps.context));
  saved(await deps.controller.captureItemsTogether(items));
}

export async function captureInboxEntry(entry: InboxEntry, deps: InboxEntryCaptureDependencies): Promise<void> {
  const { controller } = deps;
  switch (entry.kind) {
    case "page":
      saved(await controller.capturePage({ url: entry.url, title: entry.title, html: entry.html }, quiet));
      return;
    case "link":
      saved(await controller.captureLink(entry.url, [], quiet));
      return;
    case "note":
      saved(await controller.captureDraft({ kind: "note", text: entry.text }, quiet));
      return;
    case "quote": {
      const logger = deps.logger ?? createLogger("inbox");
      const ai = await deps.readAi();
      const quotes = await quotesForSelection(
        { text: entry.text, page: entry.page },
        { ai, onProviderRefusal: () => deps.pauseForProvider(), log: (_message, error) => logger.warn(QUOTE_CREDIT_WARNING, { error }) },
      );
      for (const quote of quotes) {
        const item = { ...newQuoteItem(quote, deps.context), sourceAction: pageAction(entry.page.url) };
        saved(await controller.captureItem(item, [], quiet));
      }
      return;
    }
    case "image": {
      const address = entry.dataUrl ?? entry.imageUrl;
      if (address === undefined) return;
      const file = await deps.fetchPicture(address, savedPictureName(entry));
      const made = await deps.itemFromFile(file);
      let item: ItemRecord = { ...made.item, sourceAction: pageAction(entry.pageUrl) };
      if (entry.alt !== undefined) {
        item = { ...item, title: entry.alt };
        if (item.content.kind === "image") item = { ...item, content: { ...item.content, alt: entry.alt } };
      }
      saved(await controller.captureFiles([{ item, files: made.files, name: file.name }], quiet));
      return;
    }
    case "x-bookmarks":
      await deps.receiveXBookmarks(entry);
      deps.refreshItems();
      return;
  }
}
