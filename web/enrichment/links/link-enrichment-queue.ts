// The links the user confirmed for improvement with AI, and the offer and pause flags, in one
// local setting shared by the main and settings windows. Every operation reads the stored value
// and writes its change in the same synchronous step, so a window never writes back a state
// that another window has changed in the meantime.
import { z } from "zod";
import { localSetting, type LocalSetting, type LocalSettingHost } from "../../ui/appearance/local-setting";

export const LINK_ENRICHMENT_KEY = "quarn.link-enrichment";

export interface LinkEnrichmentState {
  queuedItemIds: string[];
  confirmedCount: number;
  pausedBy: "person" | "provider" | null;
  isOfferDue: boolean;
}

export const DEFAULT_LINK_ENRICHMENT: LinkEnrichmentState = Object.freeze({
  queuedItemIds: [],
  confirmedCount: 0,
  pausedBy: null,
  isOfferDue: false,
}) as LinkEnrichmentState;

const stateSchema: z.ZodType<LinkEnrichmentState> = z.object({
  queuedItemIds: z.array(z.string()).refine((ids) => new Set(ids).size === ids.length),
  confirmedCount: z.number().int().min(0),
  pausedBy: z.enum(["person", "provider"]).nullable(),
  isOfferDue: z.boolean(),
});

export class LinkEnrichmentQueue {
  private readonly setting: LocalSetting<LinkEnrichmentState>;

  constructor(host?: LocalSettingHost) {
    this.setting = localSetting(LINK_ENRICHMENT_KEY, stateSchema, DEFAULT_LINK_ENRICHMENT, host);
  }

  get state(): LinkEnrichmentState {
    return this.setting.read();
  }

  subscribe(listener: (state: LinkEnrichmentState) => void): () => void {
    return this.setting.subscribe(listener);
  }

  offer(): void {
    this.change((state) => ({ isOfferDue: true, pausedBy: state.pausedBy === "provider" ? null : state.pausedBy }));
  }

  declineOffer(): void {
    this.change(() => ({ isOfferDue: false }));
  }

  confirm(itemIds: readonly string[]): void {
    this.change((state) => {
      const queued = [...state.queuedItemIds];
      const held = new Set(queued);
      let added = 0;
      for (const id of itemIds) {
        if (held.has(id)) continue;
        held.add(id);
        queued.push(id);
        added += 1;
      }
      const counted = state.queuedItemIds.length > 0 ? state.confirmedCount : 0;
      return { queuedItemIds: queued, confirmedCount: counted + added, pausedBy: null, isOfferDue: false };
    });
  }

  pause(): void {
    this.change(() => ({ pausedBy: "person" }));
  }

  resume(): void {
    this.change(() => ({ pausedBy: null }));
  }

  pauseForProvider(): void {
    this.change(() => ({ pausedBy: "provider" }));
  }

  linksToEnrich(): string[] {
    const state = this.state;
    return state.pausedBy ? [] : [...state.queuedItemIds];
  }

  finishLink(itemId: string): void {
    this.change((state) => {
      const queued = state.queuedItemIds.filter((id) => id !== itemId);
      return { queuedItemIds: queued, confirmedCount: queued.length === 0 ? 0 : state.confirmedCount };
    });
  }

  // The stored state read, changed and written whole, with nothing in between.
  private change(update: (state: LinkEnrichmentState) => Partial<LinkEnrichmentState>): void {
    const current = this.setting.read();
    this.setting.write({ ...current, ...update(current) });
  }
}

let pageQueue: LinkEnrichmentQueue | undefined;

// The window's one queue over its local storage.
export function pageLinkEnrichmentQueue(): LinkEnrichmentQueue {
  pageQueue ??= new LinkEnrichmentQueue();
  return pageQueue;
}

// The main window follows the queue: while it is paused the enrich-link runs that wait are
// dropped; otherwise the job looks for waiting work. Gives the unsubscribe.
export function followLinkEnrichmentQueue(
  queue: LinkEnrichmentQueue,
  job: { cancelWaiting(): void; findWaiting(): Promise<void> } | undefined,
): () => void {
  if (!job) return () => {};
  return queue.subscribe((state) => {
    if (state.pausedBy) job.cancelWaiting();
    else void job.findWaiting();
  });
}
