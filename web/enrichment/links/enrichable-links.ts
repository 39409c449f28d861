// The links the AI section offers to improve: every item that can still be improved, but the
// ones left out (those already queued), with its title and site.
import type { EnrichableLinkRow, ItemRepository } from "../../library/repositories/item-repository";
import { nextTask, ROWS_BETWEEN_PAUSES } from "../../library/page-pauses";

export interface EnrichableLink {
  id: string;
  title: string;
  site: string;
}

function hostOf(address: string): string | undefined {
  try {
    const host = new URL(address).hostname;
    return host.startsWith("www.") ? host.slice(4) : host;
  } catch {
    return undefined;
  }
}

export function enrichableLink(item: EnrichableLinkRow): EnrichableLink | undefined {
  if (item.kind === "link") {
    const site = item.siteName || (item.url === undefined ? undefined : hostOf(item.url));
    return site === undefined ? undefined : { id: item.id, title: item.title, site };
  }
  const site = item.href ? hostOf(item.href) : undefined;
  return site === undefined ? undefined : { id: item.id, title: item.title, site };
}

// One query for the whole list, however many links there are, walked in slices.
export async function enrichableLinks(
  items: Pick<ItemRepository, "listEnrichableLinks">,
  leaveOut: readonly string[] = [],
): Promise<EnrichableLink[]> {
  const skipped = new Set(leaveOut);
  const links: EnrichableLink[] = [];
  for (const [at, row] of (await items.listEnrichableLinks()).entries()) {
    if (at > 0 && at % ROWS_BETWEEN_PAUSES === 0) await nextTask();
    if (skipped.has(row.id)) continue;
    const link = enrichableLink(row);
    if (link) links.push(link);
  }
  return links;
}
