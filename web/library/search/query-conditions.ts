// The SQL conditions of a library query on `items`: place, kind, date and tag pills, and words.
// Every value travels as a bound parameter; typed "%" and "_" keep their LIKE meaning.
import { and, eq, gte, inArray, isNull, lt, or, sql, type Column, type SQL } from "drizzle-orm";
import { items } from "../database/schema";
import type { FilterPill } from "./filter-pills";
import type { LibraryPlace, LibraryQuery } from "./library-query";

export const isXBookmark: SQL = sql`json_extract(${items.contentJson}, '$.post.xBookmark') IS NOT NULL`;
export const isNotXBookmark: SQL = sql`json_extract(${items.contentJson}, '$.post.xBookmark') IS NULL`;
export const isInNoCollection: SQL = sql`${items.id} NOT IN (SELECT "item_id" FROM "collection_items")`;

export function isShown(status: LibraryPlace["status"]): SQL {
  return and(eq(items.status, status), isNull(items.preparationState))!;
}

function inCollection(collectionId: string): SQL {
  return sql`${items.id} IN (SELECT "item_id" FROM "collection_items" WHERE "collection_id" = ${collectionId})`;
}

function sharesSourceIdentity(status: LibraryPlace["status"]): SQL {
  return sql`${items.sourceIdentity} IN (SELECT "source_identity" FROM "items" AS "same_source" WHERE "same_source"."status" = ${status} AND "same_source"."preparation_state" IS NULL AND "same_source"."source_identity" IS NOT NULL GROUP BY "source_identity" HAVING count(*) > 1)`;
}

// Items linked to a tag whose key is LIKE the pattern. The matching tags are found first and
// their links through the tag index; as a join, SQLite would test the pattern once per link.
function hasTagLike(pattern: string, folded = false): SQL {
  const key = sql`"tags"."normalized_name"`;
  const matches = folded ? foldedLike(key, pattern) : sql`${key} LIKE ${pattern}`;
  return sql`${items.id} IN (SELECT "item_tags"."item_id" FROM "item_tags" WHERE "item_tags"."tag_id" IN (SELECT "tags"."id" FROM "tags" WHERE ${matches}))`;
}

// LIKE compares only ASCII letters without regard to case. A word holding any other character
// compares both sides folded by casefold(), which the native side registers on every connection
// that runs page SQL (the schema never uses it); ASCII words keep the plain LIKE, its results
// and its cost.
const NON_ASCII = /[^\u0000-\u007f]/;

function foldedLike(column: SQL | Column, pattern: string): SQL {
  return sql`casefold(${column}) LIKE casefold(${pattern})`;
}

export function placeConditions(place: LibraryPlace): SQL[] {
  const conditions = [isShown(place.status)];
  if (place.collectionId !== undefined) conditions.push(inCollection(place.collectionId));
  if (place.unsorted) conditions.push(isInNoCollection);
  if (place.xBookmarks) conditions.push(isXBookmark);
  if (place.withoutXBookmarks) conditions.push(isNotXBookmark);
  if (place.favorites) conditions.push(eq(items.favorite, true));
  if (place.duplicates) conditions.push(sharesSourceIdentity(place.status));
  return conditions;
}

export function pillConditions(pills: readonly FilterPill[]): SQL[] {
  const conditions: SQL[] = [];
  const kinds = pills.flatMap((pill) => (pill.narrowBy === "kind" ? [pill.itemKind] : []));
  if (kinds.length > 0) {
    const kindMatches = inArray(items.kind, kinds);
    // Any item with a source link counts as a link.
    conditions.push(kinds.includes("link") ? or(kindMatches, sql`${items.sourceUrl} IS NOT NULL`)! : kindMatches);
  }
  const date = pills.find((pill) => pill.narrowBy === "date");
  if (date) {
    conditions.push(gte(items.createdAtMs, Date.parse(date.savedFrom)), lt(items.createdAtMs, Date.parse(date.savedBefore)));
  }
  for (const pill of pills) {
    if (pill.narrowBy === "tag") conditions.push(hasTagLike(`%${pill.tagName}%`));
  }
  return conditions;
}

// The words lower-cased and split on white space; each must match somewhere.
export function searchWords(words: string): string[] {
  return words
    .toLowerCase()
    .split(/\s+/)
    .filter((word) => word !== "");
}

export function wordConditions(words: string): SQL[] {
  return searchWords(words).map((word) => {
    const pattern = `%${word}%`;
    const folded = NON_ASCII.test(word);
    const like = (column: Column) => (folded ? foldedLike(column, pattern) : sql`${column} LIKE ${pattern}`);
    return or(
      like(items.title),
      like(items.note),
      like(items.summary),
      like(items.body),
      like(items.indexText),
      hasTagLike(pattern, folded),
    )!;
  });
}

export function hasColourPills(pills: readonly FilterPill[]): boolean {
  return pills.some((pill) => pill.narrowBy === "colour");
}

// Everything of the query but its colour pills; the words only when asked for.
export function queryCondition(query: LibraryQuery, options: { words: boolean } = { words: true }): SQL {
  return and(
    ...placeConditions(query.place),
    ...pillConditions(query.pills),
    ...(options.words ? wordConditions(query.words) : []),
  )!;
}
