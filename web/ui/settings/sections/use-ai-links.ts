// The link improvement figures of the AI section: the shared queue followed live, and the links
// that can still be improved, read from the settings page's library.
import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { useEffect, useState, useSyncExternalStore } from "react";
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

// Read again whenever the queue changes (a finished link has changed its item, and a list kept
// for an earlier queue length would offer links already improved) and when the window comes
// back to the front (links saved or improved meanwhile).
export function useEnrichableLinks(
  queue: LinkEnrichmentQueue,
  queuedItemIds: readonly string[],
  load: (leaveOut: readonly string[]) => Promise<EnrichableLink[]>,
) {
  const [changes, setChanges] = useState(0);
  useEffect(() => queue.subscribe(() => setChanges((count) => count + 1)), [queue]);
  return useQuery({
    queryKey: [ENRICHABLE_LINKS_QUERY_KEY, queuedItemIds.length, changes],
    queryFn: () => load(queuedItemIds),
    placeholderData: keepPreviousData,
    networkMode: "always",
    staleTime: Infinity,
    refetchOnWindowFocus: "always",
  });
}
