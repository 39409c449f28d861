// The platform loaders and post readers of one run, made over the run's fetch and page reader,
// with the steps link preparation calls by link kind. The run's signal, when given, also ends
// a GitHub rate-limit wait; addresses named by outside pages go through a public-only reader.
import type { SourceClassification } from "../../library/sources/source-classification";
import type { FetchFunction } from "../ai-fetch";
import type { MapsAccess } from "../maps-settings";
import { PageReader } from "../page-reader";
import { GitHubLoader, gitHubResult } from "./github-loader";
import { prepareMapsPlace } from "./maps-place";
import { placeFinderFor, type PlaceFinder } from "./place-finder";
import { preparePinterestPin } from "./pinterest-pin";
import { readPlatformEndpoints, type PlatformEndpoints } from "./platform-endpoints";
import type { LinkPreparationSteps, PlatformResult } from "./platform-steps";
import { publicAddressesOnly } from "./public-fetch";
import type { SocialPageReader } from "./social-pages";
import { prepareSocialLink, SOCIAL_KINDS, type SocialClassification } from "./social-post";
import { prepareTiktokPost } from "./tiktok-post";
import { YouTubeLoader, youTubePostDocument, youTubeResult } from "./youtube-loader";

export type PlatformStep = (classification: SourceClassification, context: LinkPreparationSteps) => Promise<PlatformResult>;

export interface PlatformStepTable {
  github: PlatformStep;
  youtube: PlatformStep;
  prepareSocialLink: PlatformStep;
  prepareTiktokPost: PlatformStep;
  preparePinterestPin: PlatformStep;
  prepareMapsPlace: PlatformStep;
}

export interface PlatformServices {
  fetch: FetchFunction;
  pages: Omit<SocialPageReader, "readInstagramImage"> & Partial<Pick<SocialPageReader, "readInstagramImage">>;
  mapsAccess: MapsAccess;
  signal?: AbortSignal;
  // The settings' endpoints unless given.
  endpoints?: PlatformEndpoints;
  // Injected for tests: the page reader's waits between attempts and its random factor.
  timing?: { sleep?: (ms: number) => Promise<void>; random?: () => number };
}

export interface PlatformReaders {
  github: GitHubLoader;
  youtube: YouTubeLoader;
  places?: PlaceFinder;
  steps: PlatformStepTable;
}

function wrongKind(classification: SourceClassification, step: string): never {
  throw new Error(`The ${step} step cannot read a ${classification.linkKind} link.`);
}

export function platformReaders(services: PlatformServices): PlatformReaders {
  const endpoints = services.endpoints ?? readPlatformEndpoints();
  const pages = services.pages as SocialPageReader;
  const publicPages = new PageReader({ fetch: publicAddressesOnly(services.fetch), ...services.timing });
  const github = new GitHubLoader({ fetch: services.fetch, apiOrigin: endpoints.githubApi });
  const youtube = new YouTubeLoader({ fetch: services.fetch, origin: endpoints.youtube, pictureOrigin: endpoints.youtubePictures });
  const places = placeFinderFor(services.mapsAccess, services.fetch);
  const signal = services.signal;
  const steps: PlatformStepTable = {
    async github(classification) {
      if (classification.linkKind !== "github") return wrongKind(classification, "GitHub");
      return gitHubResult(classification, await github.load(classification.github, { signal }));
    },
    async youtube(classification, context) {
      if (classification.linkKind !== "youtube-video") return wrongKind(classification, "YouTube");
      const loaded = await youtube.load(classification.youtube.id, { signal });
      return context.withPostRecipe(youTubeResult(classification, loaded), async () => youTubePostDocument(classification, loaded));
    },
    async prepareSocialLink(classification, context) {
      if (!(SOCIAL_KINDS as readonly string[]).includes(classification.linkKind)) return wrongKind(classification, "social post");
      return prepareSocialLink(classification as SocialClassification, { pages, steps: context });
    },
    async prepareTiktokPost(classification, context) {
      if (classification.linkKind !== "tiktok-post") return wrongKind(classification, "TikTok");
      return prepareTiktokPost(classification, { pages, publicPages, steps: context, origin: endpoints.tiktok });
    },
    async preparePinterestPin(classification, context) {
      if (classification.linkKind !== "pinterest-pin") return wrongKind(classification, "Pinterest");
      return preparePinterestPin(classification, { pages, publicPages, steps: context });
    },
    async prepareMapsPlace(classification, context) {
      if (classification.linkKind !== "maps-place") return wrongKind(classification, "maps");
      return prepareMapsPlace(classification, { pages, places, steps: context });
    },
  };
  return { github, youtube, ...(places && { places }), steps };
}
