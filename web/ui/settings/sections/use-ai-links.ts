// The link improvement figures of the AI section: the shared queue followed live, and the links
// that can still be improved, read from the settings page's library.
import { useQuery } from "@tanstack/react-query";
import { useSyncExternalStore } from "react";
import type { EnrichableLink } from "../../../enrichment/links/enrichable-links";
import type { LinkEnrichmentQueue, LinkEnrichmentState } from "../../../enrichment/links/link-enrichment-queue";

export const ENRICHABLE_LINKS_QUERY_KEY = "enrichable-links";

export function useLinkQueueState(queue: LinkEnrichmentQueue): LinkEnrichmentState {
  return useSyncExternalStore(
    (listener) => queue.subscribe(() => listener()),
    () => queue.state,
    () => queue.state,
  );
}

// Read again whenever the number of queued links changes.
export function useEnrichableLinks(queuedItemIds: readonly string[], load: (leaveOut: readonly string[]) => Promise<EnrichableLink[]>) {
  return useQuery({
    queryKey: [ENRICHABLE_LINKS_QUERY_KEY, queuedItemIds.length],
    queryFn: () => load(queuedItemIds),
    networkMode: "always",
    staleTime: Infinity,
    refetchOnWindowFocus: false,
  });
}
