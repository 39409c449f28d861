// The capture pipeline of an open library as the window wires it: link preparation from the
// current AI service, pictures kept through the file capture, the connectivity of the page and
// the link-enrichment queue paused when the provider refuses.
import { onlineManager } from "@tanstack/react-query";
import { linkCapturePipelineFor, type LinkCaptureDependencies, type LinkCapturePipeline } from "../../capture/link-capture-pipeline";
import { browserFileTools, fetchPicture, itemFromFile } from "../../capture/item-from-file";
import { createImageProcessing } from "../../documents/image-processing";
import type { LibraryService } from "../../library/library-service";
import { shortId } from "../../library/record/short-id";
import { fetch as shellFetch } from "../../pages/shell";
import type { LibraryAiService } from "../library-ai-service";
import { readMapsAccess } from "../maps-settings";
import { pageLinkEnrichmentQueue } from "./link-enrichment-queue";
import { linkPreparer } from "./link-preparation-service";
import { pagePlatformReaders } from "./platform-readers";

export const captureContext = { createId: shortId, now: () => new Date() };

export function pagePipelineDependencies(services: LibraryService, readAi: () => Promise<LibraryAiService>): LinkCaptureDependencies {
  const tools = browserFileTools();
  const preparer = linkPreparer({
    readAi,
    fetch: shellFetch,
    pictures: createImageProcessing(),
    readMapsAccess: () => readMapsAccess(),
    platforms: pagePlatformReaders,
  });
  return {
    items: services.items,
    prepareLink: (url, signal) => preparer.prepareLink(url, signal),
    prepareDocument: (url, html, title, signal) => preparer.prepareDocument(url, html, title, signal),
    keepImage: async (url) => itemFromFile(await fetchPicture(url), captureContext, tools),
    isOnline: () => onlineManager.isOnline(),
    onAiProviderFailure: () => pageLinkEnrichmentQueue().pauseForProvider(),
    context: captureContext,
  };
}

// The one pipeline of the library's services, whichever caller asks first.
export function pageLinkPipeline(services: LibraryService, readAi: () => Promise<LibraryAiService>): LinkCapturePipeline {
  return linkCapturePipelineFor(services, () => pagePipelineDependencies(services, readAi));
}
