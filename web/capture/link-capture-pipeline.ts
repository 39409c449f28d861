// The one way captured things become items: links saved at once and prepared later (one save
// at a time), pages with their HTML, ready-made items, and items made from files.
import type { ItemContent } from "../library/record/item-content";
import { pageFilePath } from "../library/record/item-files";
import type { ItemRecord } from "../library/record/item-record";
import type { ItemFile, ItemRepository, LibraryItem } from "../library/repositories/item-repository";
import { isReadyForDescription } from "../library/record/item-text";
import { createLogger } from "../library/logger";
import { newLinkItem, preparedLinkItem, type ItemContext, type PreparedLink } from "../library/repositories/new-items";
import type { FileCaptureInput } from "./item-from-file";

export type LinkEnrichment = "enriched" | "generic-fallback" | "provider-failure";

export interface PreparedLinkResult extends PreparedLink {
  enrichment?: LinkEnrichment;
}

export type PipelineItems = Pick<
  ItemRepository,
  | "findExistingItems"
  | "beginLinkCapture"
  | "completeLinkPreparation"
  | "saveItems"
  | "saveItemsWithFiles"
  | "getItem"
  | "readItemFile"
  | "changeItemWithFiles"
>;

export interface LinkCaptureDependencies {
  items: PipelineItems;
  // The run's signal reaches every request of the preparation.
  prepareLink(url: string, signal?: AbortSignal): Promise<PreparedLinkResult>;
  prepareDocument(url: string, html: string, title: string, signal?: AbortSignal): Promise<PreparedLinkResult>;
  keepImage(url: string): Promise<{ item: ItemRecord; files: ItemFile[] }>;
  isOnline(): boolean;
  onAiProviderFailure(): void;
  context: ItemContext;
}

export interface LinkSaveResult {
  item: ItemRecord;
  duplicate: boolean;
}

export const PREPARED_LINK_FIELDS = [
  "title",
  "content",
  "thumbnail",
  "summary",
  "appearance",
  "sourceAction",
  "sourceClassification",
  "indexState",
  "reminder",
] as const;

const logger = createLogger("link-capture");

/** The indexing mark: content that the indexing job describes waits for it. */
export function withIndexingMark<T extends Pick<ItemRecord, "content" | "indexState">>(item: T): T {
  return isReadyForDescription(item.content) ? { ...item, indexState: "indexing" } : item;
}

const LINKEDIN_SUFFIX = /\s*\|\s*[\d,.]+\s*comments? on LinkedIn$/;

export class LinkCapturePipeline {
  private chain: Promise<unknown> = Promise.resolve();

  constructor(private readonly deps: LinkCaptureDependencies) {}

  saveLink(url: string, collectionIds: string[] = [], note = ""): Promise<LinkSaveResult> {
    return this.queued(() => this.linkSave(url, collectionIds, note, []));
  }

  savePage(page: { url: string; title: string; html: string }, collectionIds: string[] = []): Promise<LinkSaveResult> {
    const html = new TextEncoder().encode(page.html);
    return this.queued(() => this.linkSave(page.url, collectionIds, "", [{ path: pageFilePath, bytes: html }]));
  }

  async saveItem(item: ItemRecord, collectionIds: string[] = []): Promise<ItemRecord> {
    const stored = withIndexingMark({ ...item, collectionIds });
    await this.deps.items.saveItems([stored]);
    return stored;
  }

  /** Items saved in one write of the repository, in their order. */
  async saveItems(items: readonly ItemRecord[]): Promise<ItemRecord[]> {
    const stored = items.map((item) => withIndexingMark(item));
    await this.deps.items.saveItems(stored);
    return stored;
  }

  async saveFileItems(inputs: readonly FileCaptureInput[]): Promise<LinkSaveResult[]> {
    const results: LinkSaveResult[] = [];
    const batch: { item: ItemRecord; files: ItemFile[] }[] = [];
    for (const input of inputs) {
      const saved = await this.findSaved(input.item);
      if (saved) {
        results.push({ item: saved, duplicate: true });
        continue;
      }
      const marked = withIndexingMark(input.item);
      batch.push({ item: marked, files: input.files });
      results.push({ item: marked, duplicate: false });
    }
    await this.deps.items.saveItemsWithFiles(batch);
    return results;
  }

  async prepareLink(itemId: string, signal?: AbortSignal): Promise<ItemRecord | null> {
    if (!this.deps.isOnline()) return null;
    try {
      const item = await this.deps.items.getItem(itemId);
      if (!item || item.content.kind !== "link" || !item.preparationState) return null;
      const result = await this.readLink(item, item.content.url, signal);
      signal?.throwIfAborted();
      if (result.enrichment === "provider-failure") this.deps.onAiProviderFailure();
      const { fields, files } = await this.preparedFields(result, itemId);
      // A run that ran out of time writes nothing: the row keeps waiting.
      signal?.throwIfAborted();
      const stored = await this.deps.items.completeLinkPreparation(itemId, fields, files);
      if (stored) logger.info("✅ Captured link prepared.", { itemId, kind: stored.content.kind });
      return stored;
    } catch (error) {
      logger.error("❌ Captured link preparation failed.", error, { itemId });
      throw error;
    }
  }

  async enrichLink(itemId: string, signal?: AbortSignal): Promise<LinkEnrichment | null> {
    const item = await this.deps.items.getItem(itemId);
    if (!item) return null;
    const address = item.content.kind === "link" ? item.content.url : item.sourceAction?.href;
    if (!address || item.preparationState || item.status === "trash") return null;
    const result = await this.readLink(item, address, signal);
    signal?.throwIfAborted();
    if (result.enrichment !== "enriched") return result.enrichment ?? null;
    if (item.content.kind !== "link" && result.item?.content?.kind === item.content.kind) {
      await this.deps.items.changeItemWithFiles(itemId, [], (current) => ({
        ...current,
        sourceClassification: result.classification,
      }));
      return "enriched";
    }
    const { fields, files } = await this.preparedFields(result, itemId);
    signal?.throwIfAborted();
    await this.deps.items.completeLinkPreparation(itemId, { ...fields, sourceAction: item.sourceAction }, files);
    return "enriched";
  }

  async refreshLinkedinPost(itemId: string, signal?: AbortSignal): Promise<ItemRecord | null> {
    if (!this.deps.isOnline()) return null;
    const item = await this.deps.items.getItem(itemId);
    if (!item || item.content.kind !== "post" || !isLinkedin(item.content) || !item.sourceAction?.href) return null;
    const prepared = await this.deps.prepareLink(item.sourceAction.href, signal);
    signal?.throwIfAborted();
    const proposed = prepared.item;
    if (proposed?.content && proposed.content.kind === "post" && isLinkedin(proposed.content)) {
      const title = proposed.title ?? item.title;
      const content = proposed.content;
      return this.deps.items.changeItemWithFiles(itemId, [], (current) => ({ ...current, title, content }));
    }
    const post = (item.content as { post: { text?: string } }).post;
    const cleaned = { ...post, text: (post.text ?? "").replace(LINKEDIN_SUFFIX, "") };
    const content = { kind: "post", platform: "linkedin", post: cleaned } as unknown as ItemContent;
    return this.deps.items.changeItemWithFiles(itemId, [], (current) => ({ ...current, content }));
  }

  private queued<T>(step: () => Promise<T>): Promise<T> {
    const run = this.chain.then(step);
    this.chain = run.catch(() => undefined);
    return run;
  }

  private async linkSave(url: string, collectionIds: string[], note: string, files: ItemFile[]): Promise<LinkSaveResult> {
    const built = newLinkItem(url, undefined, this.deps.context);
    const record: ItemRecord = { ...built, collectionIds, note };
    const saved = await this.findSaved(record);
    if (saved) return { item: saved, duplicate: true };
    await this.deps.items.beginLinkCapture(record, files);
    return { item: record, duplicate: false };
  }

  private async findSaved(record: ItemRecord): Promise<LibraryItem | undefined> {
    const found = await this.deps.items.findExistingItems([record]);
    return found.find((item) => item.status !== "trash");
  }

  private async readLink(item: ItemRecord, address: string, signal?: AbortSignal): Promise<PreparedLinkResult> {
    let html: Uint8Array | undefined;
    try {
      html = await this.deps.items.readItemFile(item, pageFilePath);
    } catch {
      html = undefined;
    }
    if (!html) return this.deps.prepareLink(address, signal);
    return this.deps.prepareDocument(address, new TextDecoder().decode(html), item.title, signal);
  }

  private async preparedFields(result: PreparedLinkResult, itemId: string) {
    const built = preparedLinkItem(result, this.deps.context);
    const kept = await this.withKeptImage(built, itemId);
    const marked = withIndexingMark(kept.item);
    const fields: Partial<ItemRecord> = {};
    for (const key of PREPARED_LINK_FIELDS) (fields as Record<string, unknown>)[key] = marked[key];
    return { fields, files: kept.files };
  }

  private async withKeptImage(item: ItemRecord, itemId: string): Promise<{ item: ItemRecord; files: ItemFile[] }> {
    const content = item.content;
    if (content.kind !== "image" || !/^https?:\/\//.test(content.src)) return { item, files: [] };
    try {
      const kept = await this.deps.keepImage(content.src);
      if (kept.item.content.kind !== "image") return { item, files: [] };
      return {
        item: {
          ...item,
          content: { ...kept.item.content, alt: content.alt },
          thumbnail: kept.item.thumbnail,
          appearance: kept.item.appearance,
        },
        files: kept.files,
      };
    } catch {
      logger.warn("⚠️ Couldn’t keep the captured image; keeping its link.", { itemId });
      return { item, files: [] };
    }
  }
}

function isLinkedin(content: ItemContent): boolean {
  return (content as { platform?: string }).platform === "linkedin";
}

const pipelines = new WeakMap<object, LinkCapturePipeline>();

/** The one pipeline of a library services object. */
export function linkCapturePipelineFor(services: object, make: () => LinkCaptureDependencies): LinkCapturePipeline {
  let pipeline = pipelines.get(services);
  if (!pipeline) {
    pipeline = new LinkCapturePipeline(make());
    pipelines.set(services, pipeline);
  }
  return pipeline;
}
