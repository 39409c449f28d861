// The statements that write item rows, as fixed SQL texts with bound parameters: the index
// rebuild sends hundreds of thousands of them, and each is made here by filling one array.
// The texts are those the statement builder makes for the same statements (a test holds them
// to it), so the statements, their order and their parameters are the builder's.
import type { SqlParam, SqlStatement } from "../database/sql";
import type { ItemRow } from "./item-rows";

// `items` columns in their physical order, with how each value is bound.
const ITEM_COLUMNS: [name: string, bind: (row: ItemRow) => SqlParam][] = [
  ["id", (row) => row.id],
  ["kind", (row) => row.kind],
  ["title", (row) => row.title],
  ["note", (row) => row.note],
  ["summary", (row) => row.summary],
  ["body", (row) => row.body],
  ["source_url", (row) => row.sourceUrl],
  ["content_json", (row) => jsonText(row.contentJson)],
  ["appearance_json", (row) => jsonText(row.appearanceJson)],
  ["source_action_json", (row) => jsonText(row.sourceActionJson)],
  ["source_classification_json", (row) => jsonText(row.sourceClassificationJson)],
  ["source_identity", (row) => row.sourceIdentity],
  ["size_bytes", (row) => row.sizeBytes],
  ["thumbnail", (row) => row.thumbnail],
  ["preparation_state", (row) => row.preparationState],
  ["index_state", (row) => row.indexState],
  ["index_text", (row) => row.indexText],
  ["suggested_collections_json", (row) => jsonText(row.suggestedCollectionsJson)],
  ["collection_ids_json", (row) => jsonText(row.collectionIdsJson)],
  ["favorite", (row) => (row.favorite ? 1 : 0)],
  ["status", (row) => row.status],
  ["created_at_ms", (row) => row.createdAtMs],
  ["changed_at", (row) => row.changedAt],
  ["reminder_at", (row) => row.reminderAt],
  ["reminder_notified_at", (row) => row.reminderNotifiedAt],
];

// JSON columns hold the value's JSON text; a null value stays SQL NULL.
function jsonText(value: unknown): SqlParam {
  return value === null || value === undefined ? null : JSON.stringify(value);
}

const quoted = (name: string) => `"${name}"`;

const ITEM_UPSERT_SQL =
  `insert into "items" (${ITEM_COLUMNS.map(([name]) => quoted(name)).join(", ")}) ` +
  `values (${ITEM_COLUMNS.map(() => "?").join(", ")}) ` +
  `on conflict ("items"."id") do update set ${ITEM_COLUMNS.slice(1)
    .map(([name]) => `${quoted(name)} = excluded.${quoted(name)}`)
    .join(", ")}`;

function placeholders(count: number): string {
  return Array.from({ length: count }, () => "?").join(", ");
}

/** INSERT of every column, and on a known id an update of every column but the id. */
export function itemUpsertStatement(row: ItemRow): SqlStatement {
  const params: SqlParam[] = new Array(ITEM_COLUMNS.length);
  for (let at = 0; at < ITEM_COLUMNS.length; at++) params[at] = ITEM_COLUMNS[at][1](row) ?? null;
  return { sql: ITEM_UPSERT_SQL, params };
}

/** Saving an item removes its tombstone. */
export function itemTombstoneRemoval(ids: readonly string[]): SqlStatement {
  return {
    sql: `delete from "deletions" where ("deletions"."entity" = ? and "deletions"."entity_id" in (${placeholders(ids.length)}))`,
    params: ["item", ...ids],
  };
}

export function linkedTagIdsRead(ids: readonly string[]): SqlStatement {
  return {
    sql: `select distinct "tag_id" from "item_tags" where "item_tags"."item_id" in (${placeholders(ids.length)})`,
    params: [...ids],
  };
}

export function membershipRemoval(ids: readonly string[]): SqlStatement {
  return { sql: `delete from "collection_items" where "collection_items"."item_id" in (${placeholders(ids.length)})`, params: [...ids] };
}

export function tagLinkRemoval(ids: readonly string[]): SqlStatement {
  return { sql: `delete from "item_tags" where "item_tags"."item_id" in (${placeholders(ids.length)})`, params: [...ids] };
}

const MEMBERSHIP_SQL =
  `insert into "collection_items" ("collection_id", "item_id") select "id", ? as "item_id" from "collections" ` +
  `where "collections"."id" = ? on conflict do nothing`;

/** The item's membership of the collection, when the collection exists. */
export function membershipInsert(itemId: string, collectionId: string): SqlStatement {
  return { sql: MEMBERSHIP_SQL, params: [itemId, collectionId] };
}

const TAG_ROW_SQL =
  `insert into "tags" ("id", "name", "normalized_name", "changed_at") values (?, ?, ?, ?) ` +
  `on conflict ("tags"."normalized_name") do nothing`;

/** A tag row for the key, unless one exists (which keeps its name). */
export function tagRowInsert(id: string, name: string, key: string): SqlStatement {
  return { sql: TAG_ROW_SQL, params: [id, name, key, null] };
}

const TAG_LINK_SQL =
  `insert into "item_tags" ("item_id", "tag_id") select ? as "item_id", "id" from "tags" ` +
  `where "tags"."normalized_name" = ? on conflict do nothing`;

/** The item's link to the tag row of the key. */
export function tagLinkInsert(itemId: string, key: string): SqlStatement {
  return { sql: TAG_LINK_SQL, params: [itemId, key] };
}

/** Removes the tags among these that no item carries and that tags.json does not name. */
export function orphanTagRemoval(tagIds: readonly string[]): SqlStatement {
  return {
    sql:
      `delete from "tags" where ("tags"."id" in (${placeholders(tagIds.length)}) and "tags"."id" NOT IN ` +
      `(select distinct "tag_id" from "item_tags") and "tags"."changed_at" is null)`,
    params: [...tagIds],
  };
}
