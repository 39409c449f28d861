// Word search over the library index: pages of matching items, their ids, the items of a meaning
// search that lie in the query's place, and the word matches meaning search cannot reach.
import { and, desc, getTableColumns, inArray, isNull, sql, type SQL } from "drizzle-orm";
import type { LibraryDatabase } from "../database/library-database";
import { items } from "../database/schema";
import type { ItemContent } from "../record/item-content";
import type { LibraryItem, RecordRow } from "../repositories/item-rows";
import type { ItemRecord } from "../record/item-record";
import { matchesColourFilter, type ColourFilter } from "../../ui/appearance/colour-filters";
import type { FilterPill } from "./filter-pills";
import { PAGE_SIZE, type LibraryQuery } from "./library-query";
import { cardContentCut, cardContentJson } from "./card-content";
import { isNotXBookmark, queryCondition } from "./query-conditions";

export interface ItemPage {
  items: LibraryItem[];
  // Null on the last page.
  nextOffset: number | null;
}

// `knownTags`, when given, holds the tag names of every row, in tag order.
export type ReadItemRecords = (rows: readonly RecordRow[], knownTags?: ReadonlyMap<string, string[]>) => Promise<LibraryItem[]>;

// The rows of a page are read as records, which never read `body` or `sourceIdentity`: a page
// leaves them in the index (each can be the item's whole text once more). The content comes
// as its card reads it, long texts cut, with a mark on the rows that were cut.
const { body: _body, sourceIdentity: _sourceIdentity, ...recordColumns } = getTableColumns(items);
// The tags come with the rows, as [key, name] pairs, so that a page is one statement.
const tagPairs = sql<[string, string][]>`(SELECT json_group_array(json_array("tags"."normalized_name", "tags"."name")) FROM "item_tags" INNER JOIN "tags" ON "tags"."id" = "item_tags"."tag_id" WHERE "item_tags"."item_id" = "items"."id")`.mapWith(
  (value: string) => JSON.parse(value) as [string, string][],
);
const cardColumns = { ...recordColumns, contentJson: cardContentJson, contentCut: cardContentCut, tagPairs };

type CardRow = RecordRow & { contentCut: number; tagPairs: [string, string][] };

// Text order of the index (bytes of UTF-8, which is code point order).
function byCodePoints(a: string, b: string): number {
  const x = a[Symbol.iterator]();
  const y = b[Symbol.iterator]();
  for (;;) {
    const [p, q] = [x.next(), y.next()];
    if (p.done || q.done) return p.done && q.done ? 0 : p.done ? -1 : 1;
    const difference = p.value.codePointAt(0)! - q.value.codePointAt(0)!;
    if (difference !== 0) return difference;
  }
}

type ColouredItem = Pick<ItemRecord, "content" | "appearance">;

const listOrder = [desc(items.createdAtMs), desc(items.id)];

function colourFilters(pills: readonly FilterPill[]): ColourFilter[] {
  return pills.flatMap((pill) => (pill.narrowBy === "colour" ? [pill.colour] : []));
}

function passesColours(item: ColouredItem, filters: readonly ColourFilter[]): boolean {
  return filters.length === 0 || filters.some((filter) => matchesColourFilter(item, filter));
}

function colouredRow(row: RecordRow): ColouredItem {
  return { content: row.contentJson as ItemContent, appearance: row.appearanceJson as ItemRecord["appearance"] };
}

function inOrderOf<T extends { id: string }>(ids: readonly string[], entries: readonly T[]): T[] {
  const byId = new Map(entries.map((entry) => [entry.id, entry]));
  const ordered: T[] = [];
  for (const id of new Set(ids)) {
    const entry = byId.get(id);
    if (entry) ordered.push(entry);
  }
  return ordered;
}

export class ItemSearch {
  private readonly database: LibraryDatabase;
  private readonly readRecords: ReadItemRecords;

  constructor(database: LibraryDatabase, readRecords: ReadItemRecords) {
    this.database = database;
    this.readRecords = readRecords;
  }

  private get queries() {
    return this.database.queries;
  }

  // The records of card rows, those whose content was cut marked as excerpts.
  private async cardRecords(rows: readonly CardRow[]): Promise<LibraryItem[]> {
    const tagNames = new Map(rows.map((row) => [row.id, [...row.tagPairs].sort((a, b) => byCodePoints(a[0], b[0])).map(([, name]) => name)]));
    const records = await this.readRecords(rows, tagNames);
    const cut = new Set(rows.flatMap((row) => (row.contentCut === 1 ? [row.id] : [])));
    return cut.size === 0 ? records : records.map((record) => (cut.has(record.id) ? { ...record, contentExcerpt: true } : record));
  }

  async listMatchingItems(query: LibraryQuery, offset = 0, limit = PAGE_SIZE): Promise<ItemPage> {
    await this.database.waitForPendingWrites();
    const condition = queryCondition(query);
    const filters = colourFilters(query.pills);
    if (filters.length === 0) {
      const rows = await this.queries
        .select(cardColumns)
        .from(items)
        .where(condition)
        .orderBy(...listOrder)
        .limit(limit + 1)
        .offset(offset);
      const page = rows.slice(0, limit);
      return { items: await this.cardRecords(page), nextOffset: rows.length > limit ? offset + limit : null };
    }
    // Colours are judged here: every matching row's colours first, then the page's full rows.
    const matching = await this.colourMatchingIds(condition, filters);
    const pageIds = matching.slice(offset, offset + limit);
    const rows = pageIds.length === 0 ? [] : await this.queries.select(cardColumns).from(items).where(inArray(items.id, pageIds));
    return {
      items: await this.cardRecords(inOrderOf(pageIds, rows)),
      nextOffset: offset + limit < matching.length ? offset + limit : null,
    };
  }

  async listMatchingItemIds(query: LibraryQuery): Promise<string[]> {
    await this.database.waitForPendingWrites();
    const condition = queryCondition(query);
    const filters = colourFilters(query.pills);
    if (filters.length > 0) return this.colourMatchingIds(condition, filters);
    const rows = await this.queries
      .select({ id: items.id })
      .from(items)
      .where(condition)
      .orderBy(...listOrder);
    return rows.map((row) => row.id);
  }

  // The given items that lie in the query's place and pass its pills, in the order of the ids.
  async listMatchingItemsByIds(query: LibraryQuery, ids: readonly string[]): Promise<LibraryItem[]> {
    if (ids.length === 0) return [];
    await this.database.waitForPendingWrites();
    const rows = await this.queries
      .select(cardColumns)
      .from(items)
      .where(and(queryCondition(query, { words: false }), inArray(items.id, [...new Set(ids)])));
    const filters = colourFilters(query.pills);
    const passing = rows.filter((row) => passesColours(colouredRow(row), filters));
    return this.cardRecords(inOrderOf(ids, passing));
  }

  // Word matches without index text that are not X bookmarks: meaning search has no vector for them.
  async listWordMatchesNotFoundByMeaning(query: LibraryQuery, limit = PAGE_SIZE): Promise<LibraryItem[]> {
    await this.database.waitForPendingWrites();
    const rows = await this.queries
      .select(cardColumns)
      .from(items)
      .where(and(queryCondition(query), isNull(items.indexText), isNotXBookmark))
      .orderBy(...listOrder)
      .limit(limit);
    const filters = colourFilters(query.pills);
    return this.cardRecords(rows.filter((row) => passesColours(colouredRow(row), filters)));
  }

  // Ids of the matching rows whose colours pass, in list order, read without the rows' content.
  private async colourMatchingIds(condition: SQL, filters: readonly ColourFilter[]): Promise<string[]> {
    const rows = await this.queries
      .select({
        id: items.id,
        kind: items.kind,
        palette: sql<string | null>`json_extract(${items.contentJson}, '$.note.palette')`,
        dominantColor: sql<string | null>`json_extract(${items.appearanceJson}, '$.dominantColor')`,
      })
      .from(items)
      .where(condition)
      .orderBy(...listOrder);
    return rows
      .filter((row) => {
        const content = (row.kind === "note" ? { kind: "note", note: { text: "", palette: row.palette ?? undefined } } : { kind: row.kind }) as ItemContent;
        const appearance = { dominantColor: row.dominantColor ?? "" };
        return passesColours({ content, appearance }, filters);
      })
      .map((row) => row.id);
  }
}
