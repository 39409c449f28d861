// The inbox poller of the main window: runs while a library is open, each entry captured
// through the window's capture controller; back online, failed saves are tried again.
import { onlineManager, useQueryClient } from "@tanstack/react-query";
import { useEffect } from "react";
import { refreshItemQueries } from "../../enrichment/app-context";
import { readPageAi } from "../../enrichment/library-ai-query";
import { pageLinkEnrichmentQueue } from "../../enrichment/links/link-enrichment-queue";
import { previewImageInspector } from "../../enrichment/links/preview-image";
import { readMapsAccess } from "../../enrichment/maps-settings";
import { createImageProcessing } from "../../documents/image-processing";
import type { LibraryService } from "../../library/library-service";
import { LibraryFileAccess } from "../../library/native-command-bridge";
import { shortId } from "../../library/record/short-id";
import { fetch as shellFetch } from "../../pages/shell";
import type { CaptureController } from "../capture-controller";
import { browserFileTools, fetchPicture, itemFromFile } from "../item-from-file";
import { pageXBookmarksImport } from "../x-import/x-bookmarks-import";
import { InboxCapture } from "./inbox-capture";
import { captureInboxEntry, captureInboxNotes, risingClock } from "./inbox-entry-capture";

const context = { createId: shortId, now: () => new Date() };

export function useInboxCapture(services: LibraryService | null, controller: CaptureController): void {
  const client = useQueryClient();
  useEffect(() => {
    if (!services) return;
    const tools = browserFileTools();
    const pictures = createImageProcessing();
    const inspect = previewImageInspector({
      fetch: shellFetch,
      readColors: (bytes) => pictures.readColors(bytes),
      readSize: (bytes) => pictures.readSize(bytes),
      readMapsAccess: () => readMapsAccess(),
    });
    const xImport = pageXBookmarksImport();
    const noteContext = risingClock(context);
    const inbox = new InboxCapture({
      files: new LibraryFileAccess("library"),
      captureNotes: (entries) => captureInboxNotes(entries, { controller, context: noteContext }),
      refreshItems: () => void refreshItemQueries(client),
      capture: (entry) =>
        captureInboxEntry(entry, {
          controller,
          context,
          readAi: () => readPageAi(client),
          pauseForProvider: () => pageLinkEnrichmentQueue().pauseForProvider(),
          fetchPicture,
          itemFromFile: (file) => itemFromFile(file, context, tools),
          receiveXBookmarks: (batch) => xImport.receive(batch, { items: services.items, readPictureColors: inspect, context }),
          refreshItems: () => void refreshItemQueries(client),
        }),
    });
    inbox.start();
    const stopWatching = onlineManager.subscribe((online) => {
      if (online) inbox.reconnected();
    });
    return () => {
      stopWatching();
      inbox.stop();
    };
  }, [services, controller, client]);
}
