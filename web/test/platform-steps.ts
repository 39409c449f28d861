// Link preparation's result builder and recipe check as the platform tests need them: the page
// result as link preparation builds it, and a recipe check that records each post document.
import type { ItemContent } from "../library/item-content";
import type { LinkPreparationSteps, PlatformResult, PreparedItem } from "../enrichment/platforms/platform-steps";
import type { PageDocument } from "../enrichment/page-reader";

function itemPicture(item: PreparedItem | undefined): string | undefined {
  const content = item?.content as ItemContent | undefined;
  if (content?.kind === "place") return content.place.map?.light;
  if (content?.kind === "image") return content.src;
  return undefined;
}

function host(address: string): string {
  try {
    return new URL(address).hostname.replace(/^www\./, "");
  } catch {
    return "invalid-host";
  }
}

export interface RecordingSteps extends LinkPreparationSteps {
  // The post documents the recipe check built, one per check (none with AI off).
  documents: PageDocument[];
  aiOn: boolean;
}

export function recordingSteps(aiOn = true): RecordingSteps {
  const steps: RecordingSteps = {
    documents: [],
    aiOn,
    fromPage(classification, page, item) {
      const preview: PlatformResult["preview"] = { url: page.url, title: item?.title ?? page.title ?? host(page.url) };
      if (page.description) preview.description = page.description;
      const image = itemPicture(item) ?? page.image?.url;
      if (image) preview.image = image;
      if (page.siteName) preview.siteName = page.siteName;
      return { classification, ...(item && { item }), preview };
    },
    async withPostRecipe(result, postDocument) {
      if (!steps.aiOn) return result;
      steps.documents.push(await postDocument());
      return result;
    },
  };
  return steps;
}
