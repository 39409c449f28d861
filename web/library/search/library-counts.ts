// The counts of the sidebar and the statistics panels: overview, view statistics and storage usage.
import { and, desc, eq, isNull, not, sql } from "drizzle-orm";
import type { LibraryDatabase } from "../database/library-database";
import { collectionItems, itemTags, items, tags } from "../database/schema";
import { X_BOOKMARKS_BUCKET } from "../record/item-kinds";
import type { LibraryPlace } from "./library-query";
import { isInNoCollection, isNotXBookmark, isShown, isXBookmark, placeConditions } from "./query-conditions";

export interface LibraryOverview {
  total: number;
  totalBytes: number;
  inbox: number;
  favorites: number;
  xBookmarks: number;
  collectionCounts: Record<string, number>;
  collectionActivity: Record<string, number>;
  tags: { name: string; count: number }[];
  hasItemsIndexing: boolean;
}

export interface ViewStats {
  count: number;
  bytes: number;
  kinds: { kind: string; count: number }[];
  favorites: number;
  unsorted: number;
  tagged: number;
  firstSavedAt: number | null;
  lastSavedAt: number | null;
}

export interface StorageUsage {
  kinds: { kind: string; count: number; bytes: number }[];
  trash: { count: number; bytes: number };
}

// What the main window shows before the library is open.
export const EMPTY_OVERVIEW: LibraryOverview = {
  total: 0,
  totalBytes: 0,
  inbox: 0,
  favorites: 0,
  xBookmarks: 0,
  collectionCounts: {},
  collectionActivity: {},
  tags: [],
  hasItemsIndexing: false,
};

// SQLite answers a sum over no rows as NULL, and may answer large sums as text.
const asNumber = (value: unknown): number => (value === null || value === undefined ? 0 : Number(value));
const countWhere = (condition: ReturnType<typeof sql>) => sql<number>`coalesce(sum(CASE WHEN ${condition} THEN 1 ELSE 0 END), 0)`;
const hasTag = sql`${items.id} IN (SELECT "item_id" FROM "item_tags")`;

export async function getOverview(database: LibraryDatabase): Promise<LibraryOverview> {
  await database.waitForPendingWrites();
  const queries = database.queries;
  const live = isShown("active");
  // A tag's live items are its links less the links of items that are not live: the few items
  // that are archived, in the trash or being prepared are looked up, not every linked item.
  const tagLinks = queries
    .select({ tagId: itemTags.tagId, count: sql<number>`count(*)`.as("links") })
    .from(itemTags)
    .groupBy(itemTags.tagId)
    .as("tag_links");
  const tagLinksNotLive = queries
    .select({ tagId: itemTags.tagId, count: sql<number>`count(*)`.as("links_not_live") })
    .from(items)
    .crossJoin(itemTags)
    .where(and(eq(itemTags.itemId, items.id), not(live)))
    .groupBy(itemTags.tagId)
    .as("tag_links_not_live");
  const [totals, collectionRows, tagRows, indexing] = await Promise.all([
    queries
      .select({
        totalBytes: sql<number>`coalesce(sum(${items.sizeBytes}), 0)`,
        total: countWhere(isNotXBookmark),
        inbox: countWhere(sql`${isNotXBookmark} AND ${isInNoCollection}`),
        favorites: countWhere(sql`${items.favorite} = 1`),
        xBookmarks: countWhere(isXBookmark),
      })
      .from(items)
      .where(live),
    queries
      .select({
        collectionId: collectionItems.collectionId,
        count: sql<number>`count(*)`,
        newest: sql<number | null>`max(${items.createdAtMs})`,
      })
      .from(collectionItems)
      .innerJoin(items, eq(items.id, collectionItems.itemId))
      .where(live)
      .groupBy(collectionItems.collectionId),
    queries
      .select({
        name: tags.name,
        live: sql<number>`coalesce(${tagLinks.count}, 0) - coalesce(${tagLinksNotLive.count}, 0)`,
        links: sql<number>`coalesce(${tagLinks.count}, 0)`,
      })
      .from(tags)
      .leftJoin(tagLinks, eq(tagLinks.tagId, tags.id))
      .leftJoin(tagLinksNotLive, eq(tagLinksNotLive.tagId, tags.id))
      .orderBy(tags.normalizedName),
    queries
      .select({ id: items.id })
      .from(items)
      .where(eq(items.indexState, "indexing"))
      .limit(1),
  ]);
  const [row] = totals;
  const collectionCounts: Record<string, number> = {};
  const collectionActivity: Record<string, number> = {};
  for (const entry of collectionRows) {
    collectionCounts[entry.collectionId] = asNumber(entry.count);
    collectionActivity[entry.collectionId] = asNumber(entry.newest);
  }
  return {
    total: asNumber(row?.total),
    totalBytes: asNumber(row?.totalBytes),
    inbox: asNumber(row?.inbox),
    favorites: asNumber(row?.favorites),
    xBookmarks: asNumber(row?.xBookmarks),
    collectionCounts,
    collectionActivity,
    // A tag whose items are all archived or in the trash is not listed; a tag with no links is.
    tags: tagRows
      .filter((entry) => asNumber(entry.live) > 0 || asNumber(entry.links) === 0)
      .map((entry) => ({ name: entry.name, count: asNumber(entry.live) })),
    hasItemsIndexing: indexing.length > 0,
  };
}

export async function getViewStats(database: LibraryDatabase, place: LibraryPlace): Promise<ViewStats> {
  await database.waitForPendingWrites();
  const queries = database.queries;
  const condition = and(...placeConditions(place));
  const [kindRows, totals] = await Promise.all([
    queries
      .select({
        kind: items.kind,
        count: sql<number>`count(*)`,
        bytes: sql<number>`coalesce(sum(${items.sizeBytes}), 0)`,
        first: sql<number>`min(${items.createdAtMs})`,
        last: sql<number>`max(${items.createdAtMs})`,
      })
      .from(items)
      .where(condition)
      .groupBy(items.kind)
      .orderBy(desc(sql`count(*)`), items.kind),
    queries
      .select({
        favorites: countWhere(sql`${items.favorite} = 1`),
        unsorted: countWhere(isInNoCollection),
        tagged: countWhere(hasTag),
      })
      .from(items)
      .where(condition),
  ]);
  let count = 0;
  let bytes = 0;
  let firstSavedAt: number | null = null;
  let lastSavedAt: number | null = null;
  for (const entry of kindRows) {
    count += asNumber(entry.count);
    bytes += asNumber(entry.bytes);
    const first = asNumber(entry.first);
    const last = asNumber(entry.last);
    if (firstSavedAt === null || first < firstSavedAt) firstSavedAt = first;
    if (lastSavedAt === null || last > lastSavedAt) lastSavedAt = last;
  }
  const [row] = totals;
  return {
    count,
    bytes,
    kinds: kindRows.map((entry) => ({ kind: entry.kind, count: asNumber(entry.count) })),
    favorites: asNumber(row?.favorites),
    unsorted: asNumber(row?.unsorted),
    tagged: asNumber(row?.tagged),
    firstSavedAt,
    lastSavedAt,
  };
}

export async function getStorageUsage(database: LibraryDatabase): Promise<StorageUsage> {
  await database.waitForPendingWrites();
  const rows = await database.queries
    .select({
      kind: items.kind,
      xBookmark: sql<number>`${isXBookmark}`,
      trash: sql<number>`${items.status} = 'trash'`,
      count: sql<number>`count(*)`,
      bytes: sql<number>`coalesce(sum(${items.sizeBytes}), 0)`,
    })
    .from(items)
    .where(isNull(items.preparationState))
    .groupBy(items.kind, isXBookmark, sql`${items.status} = 'trash'`);
  const trash = { count: 0, bytes: 0 };
  const buckets = new Map<string, { kind: string; count: number; bytes: number }>();
  for (const row of rows) {
    const count = asNumber(row.count);
    const bytes = asNumber(row.bytes);
    if (asNumber(row.trash) === 1) {
      trash.count += count;
      trash.bytes += bytes;
      continue;
    }
    const kind = asNumber(row.xBookmark) === 1 ? X_BOOKMARKS_BUCKET.key : row.kind;
    const bucket = buckets.get(kind) ?? { kind, count: 0, bytes: 0 };
    bucket.count += count;
    bucket.bytes += bytes;
    buckets.set(kind, bucket);
  }
  return { kinds: [...buckets.values()].sort((a, b) => b.bytes - a.bytes), trash };
}
