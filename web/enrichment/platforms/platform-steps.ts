// What the platform steps give and what they need from link preparation: its result builder
// for a read page and its recipe check for posts.
import type { ItemRecord } from "../../library/record/item-record";
import type { LinkPreview } from "../../library/repositories/new-items";
import type { SourceClassification } from "../../library/sources/source-classification";
import type { PageDocument, PageInfo } from "../page-reader";

export type PlatformEnrichment = "enriched" | "generic-fallback" | "provider-failure";

export type PreparedItem = Partial<Pick<ItemRecord, "title" | "content" | "summary">>;

export interface PlatformResult {
  classification: SourceClassification;
  item?: PreparedItem;
  preview: LinkPreview;
  enrichment?: PlatformEnrichment;
}

export interface LinkPreparationSteps {
  // The result for a read page: the classification, the page facts and an optional item.
  fromPage(classification: SourceClassification, page: PageInfo, item?: PreparedItem): PlatformResult;
  // The recipe check of a post; the document is built only when AI is on.
  withPostRecipe(result: PlatformResult, postDocument: () => Promise<PageDocument>): Promise<PlatformResult>;
}

export type ClassificationOf<K extends SourceClassification["linkKind"]> = Extract<SourceClassification, { linkKind: K }>;

// Object fields that are undefined are left out, as the stored forms want.
export function defined<T extends object>(value: T): T {
  const copy = { ...value } as Record<string, unknown>;
  for (const key of Object.keys(copy)) if (copy[key] === undefined) delete copy[key];
  return copy as T;
}
