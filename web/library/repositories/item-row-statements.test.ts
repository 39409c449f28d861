// The fixed item-row statements are the statement builder's: the same SQL text and the same
// parameters, in order, for rows with and without every optional value.
import { and, eq, getTableColumns, inArray, isNull, sql, type SQL } from "drizzle-orm";
import { describe, expect, test } from "vitest";
import { LibraryDatabase, toStatement } from "../database/library-database";
import { collectionItems, collections, deletions, itemTags, items, tags } from "../database/schema";
import type { StoredItemRecord } from "../folder/folder-records";
import {
  itemTombstoneRemoval,
  itemUpsertStatement,
  linkedTagIdsRead,
  membershipInsert,
  membershipRemoval,
  orphanTagRemoval,
  tagLinkInsert,
  tagLinkRemoval,
  tagRowInsert,
} from "./item-row-statements";
import { ITEM_BODY_LIMIT, itemRowOf } from "./item-rows";

const q = new LibraryDatabase({ queryRows: async () => [], executeTransaction: async () => {} }).queries;

const excluded: Record<string, SQL> = {};
for (const [key, column] of Object.entries(getTableColumns(items))) {
  if (key !== "id") excluded[key] = sql.raw(`excluded."${column.name}"`);
}

const plain: StoredItemRecord = {
  id: "itm_plain",
  title: "Plain",
  content: { kind: "note", note: { text: "Plain" } },
  sizeBytes: 5,
  note: "",
  tags: [],
  collectionIds: [],
  createdAt: "2024-01-01T00:00:00.000Z",
  favorite: false,
  status: "active",
  appearance: { dominantColor: "#cfc8b9" },
  changedAt: "2024-01-01T00:00:00.000Z#dev_Rows1",
};

const everything: StoredItemRecord = {
  ...plain,
  id: "itm_full",
  title: "Full",
  content: { kind: "link", url: "https://example.com/a", description: "A page" },
  note: "a note",
  tags: ["One", "two"],
  collectionIds: ["col_a", "col_missing"],
  favorite: true,
  status: "archived",
  thumbnail: "files/thumb.jpg",
  summary: "A summary",
  sourceAction: { href: "https://example.com/a", label: "Open", provider: "website" },
  sourceClassification: { decidedBy: "url", linkKind: "article" } as StoredItemRecord["sourceClassification"],
  indexState: "indexed",
  indexText: "index text",
  suggestedCollections: ["col_b"],
  reminder: { at: "2025-01-01T09:00:00.000Z", notifiedAt: "2025-01-01T09:00:01.000Z" },
  preparing: true,
};

describe("fixed item-row statements", () => {
  test.each([
    ["a record with only its required fields", plain],
    ["a record with every optional field, preparing", everything],
  ])("the item upsert of %s", (_name, record) => {
    const row = itemRowOf(record);
    expect(itemUpsertStatement(row)).toEqual(toStatement(q.insert(items).values(row).onConflictDoUpdate({ target: items.id, set: excluded })));
  });

  test.each([
    ["a note past the limit", "a".repeat(ITEM_BODY_LIMIT + 5), "a".repeat(ITEM_BODY_LIMIT)],
    ["a note whose cut would split a surrogate pair", `${"a".repeat(ITEM_BODY_LIMIT - 1)}😀 more`, "a".repeat(ITEM_BODY_LIMIT - 1)],
    ["a note at the limit", "b".repeat(ITEM_BODY_LIMIT), "b".repeat(ITEM_BODY_LIMIT)],
  ])("the body of %s is cut for the index", (_name, text, body) => {
    expect(itemRowOf({ ...plain, content: { kind: "note", note: { text } } }).body).toBe(body);
  });

  test.each([[["a"]], [["a", "b", "c"]]])("the statements over the ids %j", (ids) => {
    expect(itemTombstoneRemoval(ids)).toEqual(
      toStatement(q.delete(deletions).where(and(eq(deletions.entity, "item"), inArray(deletions.entityId, ids)))),
    );
    expect(linkedTagIdsRead(ids)).toEqual(
      toStatement(q.selectDistinct({ tagId: itemTags.tagId }).from(itemTags).where(inArray(itemTags.itemId, ids))),
    );
    expect(membershipRemoval(ids)).toEqual(toStatement(q.delete(collectionItems).where(inArray(collectionItems.itemId, ids))));
    expect(tagLinkRemoval(ids)).toEqual(toStatement(q.delete(itemTags).where(inArray(itemTags.itemId, ids))));
    const linkedTagIds = q.selectDistinct({ tagId: itemTags.tagId }).from(itemTags);
    expect(orphanTagRemoval(ids)).toEqual(
      toStatement(q.delete(tags).where(and(inArray(tags.id, ids), sql`${tags.id} NOT IN ${linkedTagIds}`, isNull(tags.changedAt)))),
    );
  });

  test("membership, tag row and tag link", () => {
    const existing = q
      .select({ collectionId: collections.id, itemId: sql`${"itm_1"}`.as("item_id") })
      .from(collections)
      .where(eq(collections.id, "col_a"));
    expect(membershipInsert("itm_1", "col_a")).toEqual(toStatement(q.insert(collectionItems).select(existing).onConflictDoNothing()));

    const row = { id: "tag_1", name: "Travel Japan", normalizedName: "travel japan", changedAt: null };
    expect(tagRowInsert("tag_1", "Travel Japan", "travel japan")).toEqual(
      toStatement(q.insert(tags).values(row).onConflictDoNothing({ target: tags.normalizedName })),
    );

    const tagRow = q
      .select({ itemId: sql`${"itm_1"}`.as("item_id"), tagId: tags.id })
      .from(tags)
      .where(eq(tags.normalizedName, "travel japan"));
    expect(tagLinkInsert("itm_1", "travel japan")).toEqual(toStatement(q.insert(itemTags).select(tagRow).onConflictDoNothing()));
  });
});
