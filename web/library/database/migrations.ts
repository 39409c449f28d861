// The library index schema as four migrations, applied in order of creation time.
// Hashes are recorded in the journal and never compared.

export interface LibraryMigration {
  createdAt: number;
  hash: string;
  statements: string[];
}

export const migrationJournalTable = "library_migrations";

export const createMigrationJournal = `CREATE TABLE IF NOT EXISTS \`${migrationJournalTable}\` (
\tid SERIAL PRIMARY KEY,
\thash text NOT NULL,
\tcreated_at numeric
)`;

const foreignKey = (column: string, table: string) =>
  `FOREIGN KEY (\`${column}\`) REFERENCES \`${table}\`(\`id\`) ON UPDATE no action ON DELETE no action`;

export const libraryMigrations: readonly LibraryMigration[] = [
  {
    createdAt: 1792108338914,
    hash: "fc719deb054cbcd9b7ca4570b73c6a336380d1ee9ab7e80d2d565c7d2d5df25c",
    statements: [
      `CREATE TABLE \`collection_items\` (
\t\`collection_id\` text NOT NULL,
\t\`item_id\` text NOT NULL,
\tPRIMARY KEY(\`collection_id\`, \`item_id\`),
\t${foreignKey("collection_id", "collections")},
\t${foreignKey("item_id", "items")}
)`,
      "CREATE INDEX `collection_items_item_idx` ON `collection_items` (`item_id`)",
      `CREATE TABLE \`collections\` (
\t\`id\` text PRIMARY KEY NOT NULL,
\t\`name\` text NOT NULL,
\t\`description\` text DEFAULT '' NOT NULL,
\t\`icon\` text DEFAULT 'folder' NOT NULL,
\t\`created_at_ms\` integer NOT NULL,
\t\`changed_at\` text NOT NULL
)`,
      `CREATE TABLE \`deletions\` (
\t\`entity\` text NOT NULL,
\t\`entity_id\` text NOT NULL,
\t\`changed_at\` text NOT NULL,
\tPRIMARY KEY(\`entity\`, \`entity_id\`)
)`,
      `CREATE TABLE \`items\` (
\t\`id\` text PRIMARY KEY NOT NULL,
\t\`kind\` text NOT NULL,
\t\`title\` text NOT NULL,
\t\`note\` text DEFAULT '' NOT NULL,
\t\`summary\` text,
\t\`body\` text DEFAULT '' NOT NULL,
\t\`source_url\` text,
\t\`content_json\` text NOT NULL,
\t\`appearance_json\` text NOT NULL,
\t\`source_action_json\` text,
\t\`source_classification_json\` text,
\t\`source_identity\` text,
\t\`size_bytes\` integer NOT NULL,
\t\`thumbnail\` text,
\t\`preparation_state\` text,
\t\`index_state\` text,
\t\`index_text\` text,
\t\`suggested_collections_json\` text,
\t\`collection_ids_json\` text NOT NULL,
\t\`favorite\` integer DEFAULT false NOT NULL,
\t\`status\` text DEFAULT 'active' NOT NULL,
\t\`created_at_ms\` integer NOT NULL,
\t\`changed_at\` text NOT NULL
)`,
      "CREATE INDEX `items_status_created_idx` ON `items` (`status`,`created_at_ms`)",
      "CREATE INDEX `items_source_identity_idx` ON `items` (`source_identity`)",
      "CREATE INDEX `items_changed_at_idx` ON `items` (`changed_at`)",
      `CREATE TABLE \`sync_state\` (
\t\`key\` text PRIMARY KEY NOT NULL,
\t\`value\` text NOT NULL
)`,
      `CREATE TABLE \`item_tags\` (
\t\`item_id\` text NOT NULL,
\t\`tag_id\` text NOT NULL,
\tPRIMARY KEY(\`item_id\`, \`tag_id\`),
\t${foreignKey("item_id", "items")},
\t${foreignKey("tag_id", "tags")}
)`,
      "CREATE INDEX `item_tags_tag_idx` ON `item_tags` (`tag_id`)",
      `CREATE TABLE \`tags\` (
\t\`id\` text PRIMARY KEY NOT NULL,
\t\`name\` text NOT NULL,
\t\`normalized_name\` text NOT NULL,
\t\`changed_at\` text
)`,
      "CREATE UNIQUE INDEX `tags_normalized_name_idx` ON `tags` (`normalized_name`)",
    ],
  },
  {
    createdAt: 1792187775325,
    hash: "65e141d19f8bd38b3141a551c6467e016a307d8da94df333354c00765baa200d",
    statements: ["DROP TABLE `sync_state`"],
  },
  {
    createdAt: 1792436573396,
    hash: "ed17eade1e30922d6f01c85bd28fd620e397e0bf0392c797484e8afd9fe0d343",
    statements: [
      "ALTER TABLE `items` ADD `reminder_at` text",
      "ALTER TABLE `items` ADD `reminder_notified_at` text",
      "CREATE INDEX `items_reminder_at_idx` ON `items` (`reminder_at`)",
    ],
  },
  {
    // The counts of the sidebar and the statistics panels read this index alone: the live
    // condition, the X-bookmark expression exactly as the queries write it, and every column
    // the counts sum or group by. Without it each count walks every row's content_json.
    createdAt: 1797385424279,
    hash: "9072f8b888ccba5f5bd6847141deed831f8c14810990d3a7c04990379f9cc6fd",
    statements: [
      "CREATE INDEX `items_live_counts_idx` ON `items` (`status`,`preparation_state`,json_extract(`content_json`, '$.post.xBookmark'),`favorite`,`kind`,`size_bytes`,`created_at_ms`,`source_identity`,`id`)",
      "CREATE INDEX `items_index_state_idx` ON `items` (`index_state`)",
    ],
  },
];
