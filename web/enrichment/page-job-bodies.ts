// The work of the main window's jobs, made once per page with the page's own services.
import { createImageProcessing } from "../documents/image-processing";
import { prepareDocumentBody } from "../documents/preview/prepare-document-job";
import { pageIndexingBodies } from "./indexing/page-indexing";
import { keepItemMediaBody } from "./keep-item-media";
import { pageLinkEnrichmentQueue } from "./links/link-enrichment-queue";
import { enrichLinkBody, prepareLinkBody, refreshLinkedinPostBody, type LinkJobOptions } from "./links/link-jobs";
import { pageLinkPipeline } from "./links/page-link-pipeline";
import type { MainWindowJobBodies } from "./main-window-jobs";
import { readMapsAccess } from "./maps-settings";
import { transcribeAudioBody } from "../transcription/transcribe-audio-job";

export function pageJobBodies(): MainWindowJobBodies {
  const pictures = createImageProcessing();
  const links: LinkJobOptions = {
    pipelineFor: ({ library, app }) => pageLinkPipeline(library, () => app.readAi()),
    queue: pageLinkEnrichmentQueue(),
  };
  return {
    "prepare-link": prepareLinkBody(links),
    "refresh-linkedin-post": refreshLinkedinPostBody(links),
    "enrich-link": enrichLinkBody(links),
    "keep-item-media": keepItemMediaBody({
      prepareForKeeping: (bytes, type) => pictures.prepareForKeeping(bytes, type),
      readMapsAccess: () => readMapsAccess(),
      failedPictureUrls: new Set(),
    }),
    "prepare-document": prepareDocumentBody(),
    ...pageIndexingBodies(),
    "transcribe-audio": transcribeAudioBody(),
  };
}
