// The link jobs: prepare-link finishes links captured as "preparing", enrich-link prepares the
// confirmed links again with AI, and refresh-linkedin-post re-reads LinkedIn posts saved with
// the page title's comment counter glued to their text.
import type { LinkCapturePipeline, LinkEnrichment } from "../../capture/link-capture-pipeline";
import type { ItemRecord } from "../../library/record/item-record";
import { createLogger, type Logger } from "../../library/logger";
import type { JobScope } from "../background-job";
import type { JobBody } from "../job-table";
import type { LinkEnrichmentQueue } from "./link-enrichment-queue";

type ItemInput = { itemId: string };

export type LinkJobPipeline = Pick<LinkCapturePipeline, "prepareLink" | "enrichLink" | "refreshLinkedinPost">;

export interface LinkJobOptions {
  // The capture pipeline of the job's library.
  pipelineFor(scope: JobScope): LinkJobPipeline;
  queue: LinkEnrichmentQueue;
  logger?: Logger;
}

const asInputs = (ids: readonly string[]): ItemInput[] => ids.map((itemId) => ({ itemId }));

export function prepareLinkBody(options: LinkJobOptions): JobBody<ItemInput, ItemRecord | null> {
  const log = options.logger ?? createLogger("prepare-link");
  return {
    async findWaiting({ library }) {
      return asInputs(await library.items.listPreparingItemIds());
    },
    run({ itemId }, scope) {
      return options.pipelineFor(scope).prepareLink(itemId, scope.signal);
    },
    async onSuccess(_input, _output, { app }) {
      await app.refreshItems();
    },
    onFailure({ itemId }, { error, isTimeout, durationMs }) {
      if (isTimeout) log.warn("⏱️ Preparing a link ran out of time; it waits.", { itemId, durationMs });
      else log.error("❌ Preparing a link failed; it waits.", error, { itemId, durationMs });
    },
  };
}

export function enrichLinkBody(options: LinkJobOptions): JobBody<ItemInput, LinkEnrichment | null> {
  const log = options.logger ?? createLogger("enrich-link");
  const queue = options.queue;
  return {
    async findWaiting({ app }) {
      const ai = await app.readAi();
      return ai.hasAi ? asInputs(queue.linksToEnrich()) : [];
    },
    run({ itemId }, scope) {
      return options.pipelineFor(scope).enrichLink(itemId, scope.signal);
    },
    // The job's waiting runs are dropped by the main window when the provider refuses.
    async onSuccess({ itemId }, output, { app, isOnline, durationMs }) {
      if (output === "provider-failure") {
        log.warn("🔑 The AI provider refused; link improvements are paused.", { itemId, durationMs });
        queue.pauseForProvider();
        return;
      }
      if (output !== "enriched" && !isOnline()) return;
      queue.finishLink(itemId);
      await app.refreshItems();
    },
    onFailure({ itemId }, { error, isTimeout, durationMs, isOnline }) {
      if (isTimeout) {
        log.warn("⏱️ Improving a link ran out of time; it stays.", { itemId, durationMs });
        return;
      }
      log.error("❌ Improving a link failed.", error, { itemId, durationMs });
      if (isOnline()) queue.finishLink(itemId);
    },
  };
}

export function refreshLinkedinPostBody(options: LinkJobOptions): JobBody<ItemInput, ItemRecord | null> {
  const log = options.logger ?? createLogger("refresh-linkedin-post");
  return {
    async findWaiting({ library }) {
      return asInputs(await library.items.listOldLinkedinPostIds());
    },
    run({ itemId }, scope) {
      return options.pipelineFor(scope).refreshLinkedinPost(itemId, scope.signal);
    },
    async onSuccess(_input, _output, { app }) {
      await app.refreshItems();
    },
    onFailure({ itemId }, { error, durationMs }) {
      log.error("❌ Reading a LinkedIn post again failed; it waits.", error, { itemId, durationMs });
    },
  };
}
