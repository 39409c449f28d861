// The prepare-document job: a document saved into the library gets its thumbnail, colours,
// page count and words afterwards, one document at a time. Empty words mark a document as
// prepared, so a document whose preview and words both fail is not picked again, and neither is
// one whose run failed or ran out of time: a file that defeats the readers once would defeat
// them at every start. The words are read in a worker that the run's time limit ends.
import type { JobBody } from "../../enrichment/job-table";
import { runItemWrites } from "../../enrichment/run-writes";
import type { ItemFile, LibraryItem } from "../../library/repositories/item-repository";
import { createLogger, type Logger } from "../../library/logger";
import { withComputedSize } from "../../library/repositories/new-items";
import { documentKind } from "../document-kinds";
import { readDocumentTextAside } from "../document-text-aside";
import type { DocumentPreview } from "./document-previews";

export const PREPARE_DOCUMENT_JOB = "prepare-document";
export const DOCUMENT_THUMBNAIL_PATH = "files/thumbnail.jpg";

export interface PrepareDocumentInput {
  itemId: string;
}

// The item with what was read, or null when it is no longer a document.
export function preparedDocument(record: LibraryItem, preview: DocumentPreview | undefined, text: string, thumbnail: boolean): LibraryItem | null {
  if (record.content.kind !== "document") return null;
  const pages = preview?.pages;
  return withComputedSize({
    ...record,
    ...(thumbnail && { thumbnail: DOCUMENT_THUMBNAIL_PATH }),
    ...(preview?.colors && { appearance: preview.colors }),
    content: { ...record.content, ...(pages !== undefined && pages > 0 && { pages }), text },
  });
}

export function prepareDocumentBody(logger: Logger = createLogger(PREPARE_DOCUMENT_JOB)): JobBody<PrepareDocumentInput, boolean> {
  return {
    async findWaiting({ library }) {
      const ids = await library.items.listDocumentsToPrepare();
      if (ids.length > 0) logger.info("🔎 Found documents to prepare.", { count: ids.length });
      return ids.map((itemId) => ({ itemId }));
    },

    async run({ itemId }, { library, app, signal }) {
      const item = await library.items.getItem(itemId);
      if (!item || item.content.kind !== "document") return false;
      const content = item.content;
      const kind = documentKind(content.extension);

      let preview: DocumentPreview | undefined;
      if (kind && kind !== "markdown" && app.documents) {
        try {
          preview = await app.documents.readPreview(item, content.url, kind);
        } catch (error) {
          logger.warn("⚠️ A document's preview couldn't be drawn.", { itemId, error });
        }
      }

      let text = preview?.text;
      if (text === undefined) {
        text = "";
        if (kind && kind !== "pdf") {
          try {
            text = (await readDocumentTextAside(kind, await library.items.readItemFile(item, content.url), signal)) ?? "";
          } catch (error) {
            logger.warn("⚠️ A document's words couldn't be read.", { itemId, error });
          }
        }
      }

      // A result that arrives after the time limit is thrown away.
      if (signal.aborted) return false;
      const files: ItemFile[] = preview ? [{ path: DOCUMENT_THUMBNAIL_PATH, bytes: preview.thumbnail }] : [];
      const words = text;
      const stored = await runItemWrites(library.items, signal).changeItemWithFiles(itemId, files, (record) =>
        preparedDocument(record, preview, words, files.length > 0),
      );
      return files.length > 0 && stored !== null;
    },

    async onFailure({ itemId }, { library, error, isTimeout, durationMs }) {
      logger.error("❌ Preparing a document failed.", error, { itemId, isTimeout, durationMs });
      await library.items.changeItem(itemId, (record) =>
        record.content.kind === "document" && record.content.text === undefined ? preparedDocument(record, undefined, "", false) : null,
      );
    },

    async onIdle({ app }) {
      await app.refreshItems();
    },
  };
}
