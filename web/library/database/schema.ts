// Table definitions of the library index for the statement builder.
import { sql } from "drizzle-orm";
import { customType, index, integer, primaryKey, sqliteTable, text, uniqueIndex } from "drizzle-orm/sqlite-core";

// JSON text: serialised when written, parsed when read; null stays SQL NULL.
export const jsonText = <T>() =>
  customType<{ data: T; driverData: string }>({
    dataType: () => "text",
    toDriver: (value) => JSON.stringify(value),
    fromDriver: (value) => JSON.parse(value) as T,
  });

// A boolean stored as 1 or 0; true exactly when the stored value equals 1.
export const flag = customType<{ data: boolean; driverData: number }>({
  dataType: () => "integer",
  toDriver: (value) => (value ? 1 : 0),
  fromDriver: (value) => value === 1,
});

export const items = sqliteTable(
  "items",
  {
    id: text("id").primaryKey().notNull(),
    kind: text("kind").notNull(),
    title: text("title").notNull(),
    note: text("note").notNull().default(""),
    summary: text("summary"),
    body: text("body").notNull().default(""),
    sourceUrl: text("source_url"),
    contentJson: jsonText<unknown>()("content_json").notNull(),
    appearanceJson: jsonText<unknown>()("appearance_json").notNull(),
    sourceActionJson: jsonText<unknown>()("source_action_json"),
    sourceClassificationJson: jsonText<unknown>()("source_classification_json"),
    sourceIdentity: text("source_identity"),
    sizeBytes: integer("size_bytes").notNull(),
    thumbnail: text("thumbnail"),
    preparationState: text("preparation_state"),
    indexState: text("index_state"),
    indexText: text("index_text"),
    suggestedCollectionsJson: jsonText<unknown>()("suggested_collections_json"),
    collectionIdsJson: jsonText<string[]>()("collection_ids_json").notNull(),
    favorite: flag("favorite").notNull().default(false),
    status: text("status").notNull().default("active"),
    createdAtMs: integer("created_at_ms").notNull(),
    changedAt: text("changed_at").notNull(),
    reminderAt: text("reminder_at"),
    reminderNotifiedAt: text("reminder_notified_at"),
  },
  (t) => [
    index("items_status_created_idx").on(t.status, t.createdAtMs),
    index("items_source_identity_idx").on(t.sourceIdentity),
    index("items_changed_at_idx").on(t.changedAt),
    index("items_reminder_at_idx").on(t.reminderAt),
    index("items_live_counts_idx").on(
      t.status,
      t.preparationState,
      sql`json_extract(${t.contentJson}, '$.post.xBookmark')`,
      t.favorite,
      t.kind,
      t.sizeBytes,
      t.createdAtMs,
      t.sourceIdentity,
      t.id,
    ),
    index("items_index_state_idx").on(t.indexState),
  ],
);

export const collections = sqliteTable("collections", {
  id: text("id").primaryKey().notNull(),
  name: text("name").notNull(),
  description: text("description").notNull().default(""),
  icon: text("icon").notNull().default("folder"),
  createdAtMs: integer("created_at_ms").notNull(),
  changedAt: text("changed_at").notNull(),
});

export const collectionItems = sqliteTable(
  "collection_items",
  {
    collectionId: text("collection_id")
      .notNull()
      .references(() => collections.id),
    itemId: text("item_id")
      .notNull()
      .references(() => items.id),
  },
  (t) => [primaryKey({ columns: [t.collectionId, t.itemId] }), index("collection_items_item_idx").on(t.itemId)],
);

export const tags = sqliteTable(
  "tags",
  {
    id: text("id").primaryKey().notNull(),
    name: text("name").notNull(),
    normalizedName: text("normalized_name").notNull(),
    changedAt: text("changed_at"),
  },
  (t) => [uniqueIndex("tags_normalized_name_idx").on(t.normalizedName)],
);

export const itemTags = sqliteTable(
  "item_tags",
  {
    itemId: text("item_id")
      .notNull()
      .references(() => items.id),
    tagId: text("tag_id")
      .notNull()
      .references(() => tags.id),
  },
  (t) => [primaryKey({ columns: [t.itemId, t.tagId] }), index("item_tags_tag_idx").on(t.tagId)],
);

export const deletions = sqliteTable(
  "deletions",
  {
    entity: text("entity").notNull(),
    entityId: text("entity_id").notNull(),
    changedAt: text("changed_at").notNull(),
  },
  (t) => [primaryKey({ columns: [t.entity, t.entityId] })],
);

export const librarySchema = { items, collections, collectionItems, tags, itemTags, deletions };
export type LibrarySchema = typeof librarySchema;
