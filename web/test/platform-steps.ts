// Link preparation's page result and a recipe check that records each post document, as the
// platform tests need them.
import { fromPage } from "../enrichment/links/prepared-link";
import type { LinkPreparationSteps } from "../enrichment/platforms/platform-steps";
import type { PageDocument } from "../enrichment/page-reader";

export interface RecordingSteps extends LinkPreparationSteps {
  // The post documents the recipe check built, one per check (none with AI off).
  documents: PageDocument[];
  aiOn: boolean;
}

export function recordingSteps(aiOn = true): RecordingSteps {
  const steps: RecordingSteps = {
    documents: [],
    aiOn,
    fromPage,
    async withPostRecipe(result, postDocument) {
      if (!steps.aiOn) return result;
      steps.documents.push(await postDocument());
      return result;
    },
  };
  return steps;
}
