// The window's platform readers: the GitHub, YouTube and maps loaders and the social post
// readers over the run's fetch and page reader, their endpoints read from the settings.
import { platformReaders } from "../platforms/platform-readers";
import type { PlatformStep, PlatformSteps } from "./link-preparation";
import type { PlatformReadersFactory } from "./link-preparation-service";

const missing: PlatformStep = async (classification) => {
  throw new Error(`No reader for ${classification.linkKind} links.`);
};

// Steps that read nothing, for tests whose links never reach a platform.
export const MISSING_PLATFORM_STEPS: PlatformSteps = {
  github: missing,
  youtube: missing,
  prepareSocialLink: missing,
  prepareTiktokPost: missing,
  preparePinterestPin: missing,
  prepareMapsPlace: missing,
};

export const pagePlatformReaders: PlatformReadersFactory = (services) => platformReaders(services);
