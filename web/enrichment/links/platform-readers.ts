// The window's platform readers. A platform without a reader fails its step, and link
// preparation saves the link plain.
import type { PlatformStep, PlatformSteps } from "./link-preparation";
import type { PlatformReadersFactory } from "./link-preparation-service";

const missing: PlatformStep = async (classification) => {
  throw new Error(`No reader for ${classification.linkKind} links.`);
};

export const MISSING_PLATFORM_STEPS: PlatformSteps = {
  github: missing,
  youtube: missing,
  prepareSocialLink: missing,
  prepareTiktokPost: missing,
  preparePinterestPin: missing,
  prepareMapsPlace: missing,
};

export const pagePlatformReaders: PlatformReadersFactory = () => ({
  github: undefined,
  youtube: undefined,
  steps: MISSING_PLATFORM_STEPS,
});
