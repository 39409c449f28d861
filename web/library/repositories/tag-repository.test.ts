// Named and implied tags in tags.json, the index and on items, over the real test host.
import { expect, test } from "vitest";
import { useLibraryFixture } from "../../test/library-fixture";
import type { ItemRecord } from "../record/item-record";
import { openLibraryService, type LibraryService } from "../library-service";
import { newLinkItem, newTextItem } from "./new-items";
import { shortId } from "../record/short-id";

let library: LibraryService;
const fixture = useLibraryFixture(["info", "warn"], async (started) => {
  library = await openLibraryService(started.opening({ welcomePhoto: false }));
});

const context = () => ({ createId: shortId, now: () => new Date() });
const note = (text: string, tags: string[]): ItemRecord => ({ ...newTextItem("note", text, context()), tags });
const tagsFile = () => JSON.parse(fixture.readFile("tags.json"));
const tagRows = () => fixture.rows("SELECT id, name, normalized_name, changed_at FROM tags ORDER BY normalized_name");
const itemTags = (id: string) => JSON.parse(fixture.readFile(`items/${id}/item.json`)).tags;

test("creating a tag that tags.json already names, in any capitals, does nothing; after it was deleted it is named again", async () => {
  await library.tags.createTag("  Deep   Work ");
  const named = tagsFile();
  expect(Object.keys(named)).toEqual(["deep work"]);
  expect(named["deep work"].name).toBe("Deep Work");
  const before = fixture.readFile("tags.json");
  const rows = await tagRows();

  await library.tags.createTag("DEEP WORK");
  expect(fixture.readFile("tags.json")).toBe(before);
  expect(await tagRows()).toEqual(rows);

  await library.tags.deleteTag("deep work");
  expect(tagsFile()["deep work"].deleted).toBe(true);
  expect(await tagRows()).toEqual([]);
  expect(await fixture.rows("SELECT entity, entity_id FROM deletions")).toEqual([["tag", "deep work"]]);

  await library.tags.createTag("Deep work");
  expect(tagsFile()["deep work"]).toEqual({ name: "Deep work", changedAt: expect.any(String) });
  expect(await fixture.rows("SELECT count(*) FROM deletions")).toEqual([[0]]);
  expect((await tagRows()).map((row) => row.slice(1, 3))).toEqual([["Deep work", "deep work"]]);
});

test("a tag name that is empty once cleaned names nothing", async () => {
  await library.tags.createTag("   ");
  await library.tags.renameTag("anything", " \t ");
  expect(await fixture.rows("SELECT count(*) FROM tags")).toEqual([[0]]);
  await expect(library.tags.deleteTag("")).resolves.toBeUndefined();
  expect(() => fixture.readFile("tags.json")).toThrow();
});

test("renaming a tag only in capitals keeps its row and changes its name, on the items too", async () => {
  const items = [note("One", ["recipes"]), note("Two", ["Recipes", "dinner"])];
  await library.items.saveItems(items);
  await library.tags.createTag("recipes");
  const [before] = (await tagRows()).filter((row) => row[2] === "recipes");

  await library.tags.renameTag("recipes", "Recipes");

  const [after] = (await tagRows()).filter((row) => row[2] === "recipes");
  expect(after[0]).toBe(before[0]);
  expect(after[1]).toBe("Recipes");
  expect(Object.keys(tagsFile())).toEqual(["recipes"]);
  expect(tagsFile().recipes.name).toBe("Recipes");
  expect(itemTags(items[0].id)).toEqual(["Recipes"]);
  expect(itemTags(items[1].id)).toEqual(["dinner", "Recipes"]);
});

test("renaming a named tag to another key moves the items, names the new key and tombstones the old", async () => {
  const items = [note("One", ["todo"]), note("Two", ["todo", "Later"])];
  const link = { ...newLinkItem("https://example.com/a", undefined, context()), tags: ["todo"] };
  await library.items.saveItems(items);
  await library.items.beginLinkCapture(link);
  await library.tags.createTag("Todo");
  const firstStamp = tagsFile().todo.changedAt;

  await library.tags.renameTag("TODO", "later");

  const file = tagsFile();
  expect(file.todo).toEqual({ changedAt: expect.any(String), deleted: true });
  expect(file.later).toEqual({ name: "later", changedAt: expect.any(String) });
  expect(file.todo.changedAt > file.later.changedAt).toBe(true);
  expect(file.later.changedAt > firstStamp).toBe(true);
  expect((await tagRows()).map((row) => row.slice(1))).toEqual([["later", "later", file.later.changedAt]]);
  expect(itemTags(items[0].id)).toEqual(["later"]);
  expect(itemTags(items[1].id)).toEqual(["Later"]);
  expect(itemTags(link.id)).toEqual(["later"]);
  expect(await fixture.rows("SELECT preparation_state FROM items WHERE id = ?", [link.id])).toEqual([["preparing"]]);
  expect(await fixture.rows("SELECT count(*) FROM item_tags")).toEqual([[3]]);
  expect(await fixture.rows("SELECT entity, entity_id FROM deletions")).toEqual([["tag", "todo"]]);
});

test("renaming an implied tag leaves no tombstone and no old row", async () => {
  const item = note("One", ["draft"]);
  await library.items.saveItems([item]);
  await library.tags.renameTag("draft", "Drafts");
  expect(tagsFile()).toEqual({ drafts: { name: "Drafts", changedAt: expect.any(String) } });
  expect((await tagRows()).map((row) => row[2])).toEqual(["drafts"]);
  expect(itemTags(item.id)).toEqual(["Drafts"]);
});

test("deleting an implied tag removes it from every item and writes no tombstone", async () => {
  const items = [note("One", ["misc", "keep"]), note("Two", ["Misc"])];
  const untouched = note("Three", ["keep"]);
  await library.items.saveItems([...items, untouched]);
  const stamp = JSON.parse(fixture.readFile(`items/${untouched.id}/item.json`)).changedAt;

  await library.tags.deleteTag("MISC");

  expect(itemTags(items[0].id)).toEqual(["keep"]);
  expect(itemTags(items[1].id)).toEqual([]);
  expect(JSON.parse(fixture.readFile(`items/${untouched.id}/item.json`)).changedAt).toBe(stamp);
  expect((await tagRows()).map((row) => row[2])).toEqual(["keep"]);
  expect(() => fixture.readFile("tags.json")).toThrow();
  expect(await fixture.rows("SELECT count(*) FROM deletions")).toEqual([[0]]);
});

test("a named tag stays without items until it is deleted", async () => {
  const item = note("One", ["Ideas"]);
  await library.items.saveItems([item]);
  await library.tags.createTag("ideas");
  await library.items.saveItems([{ ...item, tags: [] }]);
  expect((await tagRows()).map((row) => row[1])).toEqual(["ideas"]);
  await library.tags.deleteTag("Ideas");
  expect(await tagRows()).toEqual([]);
  expect(tagsFile().ideas.deleted).toBe(true);
});
