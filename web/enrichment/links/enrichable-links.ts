// The links the AI section offers to improve: every item that can still be improved, but the
// ones left out (those already queued), with its title and site.
import type { ItemRepository, LibraryItem } from "../../library/item-repository";

export interface EnrichableLink {
  id: string;
  title: string;
  site: string;
}

const BATCH = 100;

function hostOf(address: string): string | undefined {
  try {
    const host = new URL(address).hostname;
    return host.startsWith("www.") ? host.slice(4) : host;
  } catch {
    return undefined;
  }
}

export function enrichableLink(item: LibraryItem): EnrichableLink | undefined {
  if (item.content.kind === "link") {
    const site = item.content.siteName || hostOf(item.content.url);
    return site === undefined ? undefined : { id: item.id, title: item.title, site };
  }
  const href = item.sourceAction?.href;
  const site = href ? hostOf(href) : undefined;
  return site === undefined ? undefined : { id: item.id, title: item.title, site };
}

export async function enrichableLinks(
  items: Pick<ItemRepository, "listEnrichableLinkIds" | "getItemsByIds">,
  leaveOut: readonly string[] = [],
): Promise<EnrichableLink[]> {
  const skipped = new Set(leaveOut);
  const ids = (await items.listEnrichableLinkIds()).filter((id) => !skipped.has(id));
  const links: EnrichableLink[] = [];
  for (let start = 0; start < ids.length; start += BATCH) {
    for (const item of await items.getItemsByIds(ids.slice(start, start + BATCH))) {
      const link = enrichableLink(item);
      if (link) links.push(link);
    }
  }
  return links;
}
