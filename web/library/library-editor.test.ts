// The main window's edits over the real test host: notices, sounds, undo, items hidden from the
// cached lists and put back, and edits that keep what another writer stored in between.
import { QueryClient } from "@tanstack/react-query";
import { expect, test, vi } from "vitest";
import { useLibraryFixture } from "../test/library-fixture";
import type { ItemRecord } from "./record/item-record";
import type { LibraryItem } from "./repositories/item-rows";
import { createLibraryEditor, type LibraryEditor } from "./library-editor";
import { ITEM_GONE_ERROR, LIBRARY_STILL_OPENING_ERROR, type EditSound } from "./library-edits";
import { openLibraryService, type LibraryService } from "./library-service";
import { newItem, newTextItem } from "./repositories/new-items";
import { shortId } from "./record/short-id";
import { wordPagesKey } from "./search/library-search-state";
import { libraryQueryFor, placeForView } from "./search/library-query";
import type { CountingDriver } from "../test/library-fixture";

let library: LibraryService;
let driver: CountingDriver;
const fixture = useLibraryFixture(["info", "error"], async (started) => {
  const opening = started.opening({ welcomePhoto: false });
  driver = opening.driver;
  library = await openLibraryService(opening);
});

const context = () => ({ createId: shortId, now: () => new Date() });
const note = (text: string, fields: Partial<ItemRecord> = {}): ItemRecord => ({ ...newTextItem("note", text, context()), ...fields });

function recording(): ItemRecord {
  return newItem(
    {
      title: "Voice note",
      content: {
        kind: "audio",
        origin: "recording",
        name: "Recording.m4a",
        extension: "m4a",
        mimeType: "audio/mp4",
        size: "12 KB",
        durationSeconds: 3,
        waveform: [0.2, 0.5],
        url: "files/original.m4a",
      },
      appearance: { dominantColor: "#cfc8b9" },
    },
    context(),
  );
}

interface Harness {
  editor: LibraryEditor;
  client: QueryClient;
  sounds: EditSound[];
  askPermission: ReturnType<typeof vi.fn>;
}

function harness(options: { services?: () => LibraryService | null; play?: (sound: EditSound) => void } = {}): Harness {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false, networkMode: "always" } } });
  const sounds: EditSound[] = [];
  const askPermission = vi.fn(async () => {});
  const editor = createLibraryEditor({
    client,
    services: options.services ?? (() => library),
    collections: () => [],
    play: options.play ?? ((sound) => void sounds.push(sound)),
    askPermission,
    now: () => new Date("2026-06-10T09:00:00"),
  });
  return { editor, client, sounds, askPermission };
}

const allQuery = libraryQueryFor(placeForView("all"), "", []);

// A cached first page of the "all" view holding the records.
function cacheAll(client: QueryClient, records: readonly ItemRecord[]) {
  client.setQueryData(wordPagesKey(allQuery), {
    pages: [{ items: records as LibraryItem[], nextOffset: null }],
    pageParams: [0],
  });
}

const cachedIds = (client: QueryClient) =>
  (client.getQueryData(wordPagesKey(allQuery)) as { pages: { items: { id: string }[] }[] }).pages.flatMap((page) =>
    page.items.map((item) => item.id),
  );

const stored = async (id: string) => (await library.items.getItem(id))!;

test("trashing two items hides both at once, says 2 items, and undo restores both as they were", async () => {
  const a = note("First", { favorite: true, tags: ["tea"] });
  const b = note("Second", { status: "archived" });
  const c = note("Third");
  await library.items.saveItems([a, b, c]);
  const { editor, client, sounds } = harness();
  cacheAll(client, [a, b, c]);
  let seenDuringWrite: string[] | undefined;
  driver.fate = () => {
    seenDuringWrite ??= cachedIds(client);
    return "send";
  };

  expect(await editor.setStatus([a.id, b.id], "trash")).toBe(true);
  expect(seenDuringWrite).toEqual([c.id]);
  expect(editor.state().notice).toEqual({ tone: "success", title: "Moved to Trash", detail: "2 items" });
  expect(editor.state().canUndo).toBe(true);
  expect(sounds).toEqual(["itemTrashed"]);
  expect((await stored(a.id)).status).toBe("trash");

  expect(await editor.undo()).toBe(true);
  expect(editor.state().canUndo).toBe(false);
  expect(editor.state().notice).toBeNull();
  expect(sounds).toEqual(["itemTrashed", "undone"]);
  const [backA, backB] = [await stored(a.id), await stored(b.id)];
  expect([backA.status, backA.favorite, backA.tags]).toEqual(["active", true, ["tea"]]);
  expect(backB.status).toBe("archived");
});

test.each([
  ["a note", () => note("Shopping"), "Note"],
  ["a recording", recording, "Voice note"],
])("trashing %s names its kind", async (_case, make, detail) => {
  const record = make();
  await library.items.saveItems([record]);
  const { editor } = harness();
  await editor.setStatus([record.id], "trash");
  expect(editor.state().notice).toEqual({ tone: "success", title: "Moved to Trash", detail });
});

test.each([
  ["archived", "Archived", "filed"],
  ["active", "Restored", "itemRestored"],
] as const)("moving to %s says %s", async (status, title, sound) => {
  const record = note("Here", { status: status === "active" ? "trash" : "active" });
  await library.items.saveItems([record]);
  const { editor, sounds } = harness();
  await editor.setStatus([record.id], status);
  expect(editor.state().notice).toMatchObject({ title, detail: "Note" });
  expect(sounds).toEqual([sound]);
});

test("a failed permanent delete brings the hidden items back and says the changes weren’t saved", async () => {
  const a = note("Keep me");
  const b = note("Other");
  await library.items.saveItems([a, b]);
  const { editor, client, sounds } = harness();
  cacheAll(client, [a, b]);
  let seenDuringWrite: string[] | undefined;
  driver.fate = () => {
    seenDuringWrite = cachedIds(client);
    return "fail";
  };
  expect(await editor.deletePermanently([a.id])).toBe(false);
  expect(seenDuringWrite).toEqual([b.id]);
  expect(cachedIds(client)).toEqual([a.id, b.id]);
  expect(editor.state().notice).toEqual({ tone: "error", title: "Changes weren’t saved", description: "Library index: disk I/O error" });
  expect(sounds).toEqual(["itemFailed"]);
});

test("emptying the trash hides every trashed item from the lists", async () => {
  const gone = note("Gone", { status: "trash" });
  const kept = note("Kept");
  await library.items.saveItems([gone, kept]);
  const { editor, client, sounds } = harness();
  cacheAll(client, [gone, kept]);
  await editor.emptyTrash();
  expect(cachedIds(client)).toEqual([kept.id]);
  expect(await library.items.getItem(gone.id)).toBeNull();
  expect(sounds).toEqual(["itemDeleted"]);
  expect(editor.state().notice).toBeNull();
});

test("an edit without a message offers no undo and forgets the undo of an earlier edit", async () => {
  const record = note("Tea");
  await library.items.saveItems([record]);
  const { editor, sounds } = harness();
  await editor.setStatus([record.id], "archived");
  expect(editor.state().canUndo).toBe(true);
  await editor.toggleFavorite(record.id);
  expect(editor.state().canUndo).toBe(false);
  expect(editor.state().notice).toBeNull();
  await editor.toggleFavorite(record.id);
  expect(sounds).toEqual(["filed", "favorited", "unfavorited"]);
  expect(await editor.undo()).toBe(false);
});

test("toggling a tag typed in other capitals removes the item's tag; again adds the typed display form", async () => {
  const record = note("Tea", { tags: ["Green Tea", "cups"] });
  await library.items.saveItems([record]);
  const { editor } = harness();
  await editor.toggleTag(record.id, "  green   TEA ");
  expect((await stored(record.id)).tags).toEqual(["cups"]);
  expect(editor.state().notice).toEqual({ tone: "success", title: "Untagged", detail: "green TEA" });
  await editor.toggleTag(record.id, "  green   TEA ");
  expect((await stored(record.id)).tags.sort()).toEqual(["cups", "green TEA"]);
  expect(editor.state().notice).toEqual({ tone: "success", title: "Tagged", detail: "green TEA" });
  await editor.undo();
  expect((await stored(record.id)).tags).toEqual(["cups"]);
});

test("moving items to a collection typed as a new name creates it first and files every item only there", async () => {
  await library.collections.saveCollection({ id: "old", name: "Old", description: "" });
  const a = note("A", { collectionIds: ["old"] });
  const b = note("B");
  await library.items.saveItems([a, b]);
  const { editor, sounds } = harness();
  const fresh = { id: "fresh", name: "Reading list", description: "", icon: "folder" };
  expect(await editor.moveItems([a.id, b.id], fresh)).toBe(true);
  expect((await library.collections.listCollections()).map((entry) => entry.name).sort()).toEqual(["Old", "Reading list"]);
  expect((await stored(a.id)).collectionIds).toEqual(["fresh"]);
  expect((await stored(b.id)).collectionIds).toEqual(["fresh"]);
  expect(editor.state().notice).toEqual({ tone: "success", title: "Moved to", detail: "Reading list" });
  expect(sounds).toEqual(["filed"]);
  await editor.undo();
  expect((await stored(a.id)).collectionIds).toEqual(["old"]);
  expect((await stored(b.id)).collectionIds).toEqual([]);
});

test("toggling a collection adds and removes it, each with its notice and sound", async () => {
  await library.collections.saveCollection({ id: "c1", name: "Recipes", description: "" });
  const record = note("Soup");
  await library.items.saveItems([record]);
  const { editor, sounds } = harness();
  const recipes = { id: "c1", name: "Recipes", description: "", icon: "folder" };
  await editor.toggleCollection(record.id, recipes);
  expect(editor.state().notice).toEqual({ tone: "success", title: "Added to", detail: "Recipes" });
  await editor.toggleCollection(record.id, recipes);
  expect(editor.state().notice).toEqual({ tone: "success", title: "Removed from", detail: "Recipes" });
  expect(sounds).toEqual(["filed", "unfiled"]);
  expect((await stored(record.id)).collectionIds).toEqual([]);
});

test("a favourite toggle keeps what a job stored after the caller read the record, and flips the stored value", async () => {
  const record = note("Tea");
  await library.items.saveItems([record]);
  const callerCopy = await stored(record.id);
  // A background job and a sync write in between.
  await library.items.changeItem(record.id, (current) => ({ ...current, summary: "From the job", favorite: true }));
  const { editor, sounds } = harness();
  expect(await editor.toggleFavorite(callerCopy)).toBe(true);
  const after = await stored(record.id);
  expect(after.summary).toBe("From the job");
  expect(after.favorite).toBe(false);
  expect(sounds).toEqual(["unfavorited"]);
});

test("an item update applies only the changed fields over the record as stored now", async () => {
  const record = note("Tea", { tags: ["green"] });
  await library.items.saveItems([record]);
  const callerCopy = await stored(record.id);
  await library.items.changeItem(record.id, (current) => ({ ...current, summary: "From the job", tags: ["green", "job"] }));
  const { editor } = harness();
  const { reminder: _none, ...withoutReminder } = { ...callerCopy, note: "My own words" };
  expect(await editor.updateItem({ from: callerCopy, to: withoutReminder })).toBe(true);
  const after = await stored(record.id);
  expect([after.note, after.summary, after.tags]).toEqual(["My own words", "From the job", ["green", "job"]]);

  await editor.updateItem({ id: record.id, fields: { summary: undefined, appearance: { dominantColor: "#171a20" } } });
  const cleared = await stored(record.id);
  expect(cleared.summary).toBeUndefined();
  expect(cleared.appearance.dominantColor).toBe("#171a20");
  expect(cleared.note).toBe("My own words");
});

test.each([
  ["an update", (editor: LibraryEditor, id: string) => editor.updateItem({ id, fields: { note: "x" } })],
  ["a favourite toggle", (editor: LibraryEditor, id: string) => editor.toggleFavorite(id)],
])("%s of an item that is gone ends with the failure notice", async (_case, edit) => {
  const { editor, sounds } = harness();
  expect(await edit(editor, "missing-item")).toBe(false);
  expect(editor.state().notice).toEqual({ tone: "error", title: "Changes weren’t saved", description: ITEM_GONE_ERROR });
  expect(sounds).toEqual(["itemFailed"]);
});

test("an edit before the library has opened fails with the library still opening", async () => {
  const { editor, sounds } = harness({ services: () => null });
  expect(await editor.toggleFavorite("any")).toBe(false);
  expect(editor.state().notice).toEqual({ tone: "error", title: "Changes weren’t saved", description: LIBRARY_STILL_OPENING_ERROR });
  expect(sounds).toEqual(["itemFailed"]);
});

test("edits run one after another in the order made, and success refreshes the library's query groups", async () => {
  const record = note("Tea");
  await library.items.saveItems([record]);
  const { editor, client } = harness();
  for (const group of ["items", "item-previews", "collections", "item-overview", "item"]) client.setQueryData([group, "x"], 1);
  const order: string[] = [];
  const first = editor.toggleTag(record.id, "one").then(() => order.push("one"));
  const second = editor.toggleTag(record.id, "two").then(() => order.push("two"));
  expect(editor.state().isSaving).toBe(true);
  await Promise.all([first, second]);
  expect(order).toEqual(["one", "two"]);
  expect(editor.state().isSaving).toBe(false);
  expect((await stored(record.id)).tags).toEqual(["one", "two"]);
  for (const group of ["items", "item-previews", "collections", "item-overview", "item"]) {
    expect(client.getQueryState([group, "x"])?.isInvalidated).toBe(true);
  }
  expect(editor.state().savedAt).toBeGreaterThan(0);
});

test("setting a reminder asks for notification permission and reads its time", async () => {
  const record = note("Call Ann");
  await library.items.saveItems([record]);
  const { editor, sounds, askPermission } = harness();
  await editor.setReminder(record.id, new Date("2026-06-10T17:30:00"));
  expect(askPermission).toHaveBeenCalledOnce();
  expect(editor.state().notice).toEqual({ tone: "success", title: "Reminds you", detail: "5:30 PM" });
  expect(sounds).toEqual(["reminderSet"]);
  expect((await stored(record.id)).reminder?.at).toBe(new Date("2026-06-10T17:30:00").toISOString());
  await editor.clearReminder(record.id);
  expect(editor.state().notice).toEqual({ tone: "success", title: "Reminder removed" });
  expect((await stored(record.id)).reminder).toBeUndefined();
});

test("a sound that throws leaves a saved edit saved", async () => {
  const record = note("Tea");
  await library.items.saveItems([record]);
  const { editor } = harness({
    play: () => {
      throw new Error("no audio");
    },
  });
  expect(await editor.setStatus([record.id], "archived")).toBe(true);
  expect(editor.state().notice).toMatchObject({ tone: "success", title: "Archived" });
});

test("reportError shows its error notice with the failure sound; clearNotice clears it", () => {
  const { editor, sounds } = harness();
  editor.reportError("The file is too large.", "Couldn’t add the file");
  expect(editor.state().notice).toEqual({ tone: "error", title: "Couldn’t add the file", description: "The file is too large." });
  expect(sounds).toEqual(["itemFailed"]);
  editor.clearNotice();
  expect(editor.state().notice).toBeNull();
  void fixture;
});
