// Link preparation as the window offers it: built afresh for every link from the current AI
// service, so a changed key or AI switch takes effect with the next link, and bound to the
// run's signal, which reaches every page, picture, platform and AI request of the run.
import type { ImageProcessing } from "../../documents/image-processing";
import type { FetchFunction } from "../ai-fetch";
import { ContentExtractor } from "../content-extractor";
import type { LibraryAiService } from "../library-ai-service";
import { LinkClassifier } from "../link-classifier";
import type { MapsAccess } from "../maps-settings";
import { PageReader } from "../page-reader";
import { LinkPreparation, type LinkPageReader, type PlatformSteps } from "./link-preparation";
import type { PreparedLink } from "./prepared-link";
import { previewImageInspector } from "./preview-image";
import { fetchWithSignal, modelsWithSignal } from "./run-signal";

// The platform loaders and post readers of one run, over the run's fetch and page reader.
export interface PlatformReaders {
  github: unknown;
  youtube: unknown;
  // Only while a maps-service access token is configured.
  places?: unknown;
  steps: PlatformSteps;
}

// The run's signal reaches the readers too, so that a wait between their requests ends with it.
export type PlatformReadersFactory = (services: { fetch: FetchFunction; pages: LinkPageReader; mapsAccess: MapsAccess; signal?: AbortSignal }) => PlatformReaders;

export interface LinkPreparationSources {
  readAi(): Promise<LibraryAiService>;
  fetch: FetchFunction;
  pictures: Pick<ImageProcessing, "prepareForModel" | "readColors" | "readSize">;
  readMapsAccess(): MapsAccess;
  platforms: PlatformReadersFactory;
  // Injected for tests: the waits between attempts and the random factor of the back-offs.
  timing?: { sleep?: (ms: number) => Promise<void>; random?: () => number };
}

export interface LinkPreparer {
  prepareLink(url: string, signal?: AbortSignal): Promise<PreparedLink>;
  prepareDocument(url: string, html: string, title: string, signal?: AbortSignal): Promise<PreparedLink>;
}

export function buildLinkPreparation(ai: LibraryAiService, sources: LinkPreparationSources, signal?: AbortSignal): LinkPreparation {
  const fetch = fetchWithSignal(sources.fetch, signal);
  const timing = sources.timing ?? {};
  const pages = new PageReader({ fetch, ...timing });
  const mapsAccess = sources.readMapsAccess();
  const models = ai.modelFeatures ? modelsWithSignal(ai.modelFeatures.models, signal) : undefined;
  const readers = sources.platforms({ fetch, pages, mapsAccess, ...(signal && { signal }) });
  return new LinkPreparation({
    pages,
    classifier: new LinkClassifier(models, timing),
    github: readers.github,
    youtube: readers.youtube,
    ...(readers.places !== undefined && { places: readers.places }),
    ...(models && {
      contentExtraction: new ContentExtractor({ models, fetch, ...timing, prepareForModel: (bytes, type) => sources.pictures.prepareForModel(bytes, type) }),
    }),
    inspectPreviewImage: previewImageInspector({
      fetch,
      readColors: (bytes) => sources.pictures.readColors(bytes),
      readSize: (bytes) => sources.pictures.readSize(bytes),
      readMapsAccess: () => mapsAccess,
      signal,
    }),
    platforms: readers.steps,
  });
}

export function linkPreparer(sources: LinkPreparationSources): LinkPreparer {
  return {
    async prepareLink(url, signal) {
      return buildLinkPreparation(await sources.readAi(), sources, signal).prepare(url);
    },
    async prepareDocument(url, html, title, signal) {
      return buildLinkPreparation(await sources.readAi(), sources, signal).prepareDocument(url, html, title);
    },
  };
}
