// Edits of more items than one slice takes, over the real test host: every item changed once,
// the undo, a change another window made to a later slice, a failure half-way and an app that
// stopped half-way.
import { existsSync } from "node:fs";
import { join } from "node:path";
import { QueryClient } from "@tanstack/react-query";
import { expect, test, vi } from "vitest";
import { useLibraryFixture, type CountingDriver } from "../../test/library-fixture";
import { compareChangeStamps } from "../record/change-stamp";
import type { ItemRecord } from "../record/item-record";
import { BULK_SLICE_SIZE, pendingWriteFile } from "./item-repository";
import { CHANGES_NOT_SAVED_TITLE, createLibraryEditor } from "../library-editor";
import { openLibraryService, type LibraryService } from "../library-service";
import { newTextItem } from "./new-items";
import { wordPagesKey } from "../search/library-search-state";
import { libraryQueryFor, placeForView } from "../search/library-query";

// Each case writes a thousand items through the test host, which takes a while on a busy two-core machine.
vi.setConfig({ testTimeout: 180_000 });

let library: LibraryService;
let driver: CountingDriver;
const fixture = useLibraryFixture(["info", "warn", "error"], async (started) => {
  const opening = started.opening({ welcomePhoto: false });
  driver = opening.driver;
  library = await openLibraryService(opening);
});

// Two full slices and part of a third.
const COUNT = BULK_SLICE_SIZE * 2 + 37;

let counter = 0;
function notes(count: number): ItemRecord[] {
  const now = new Date("2026-03-01T10:00:00.000Z");
  return Array.from({ length: count }, (_, at) => ({
    ...newTextItem("note", `Note ${at}`, { createId: () => `bulk${++counter}`, now: () => now }),
    tags: at % 3 === 0 ? ["tea"] : [],
  }));
}

function editor(client = new QueryClient({ defaultOptions: { queries: { retry: false, networkMode: "always" } } })) {
  return createLibraryEditor({
    client,
    services: () => library,
    collections: () => [],
    play: () => {},
    askPermission: async () => {},
  });
}

const itemJson = (id: string) => JSON.parse(fixture.readFile(`items/${id}/item.json`)) as Record<string, unknown>;

async function statusRows(): Promise<Map<string, string>> {
  const rows = await fixture.rows("SELECT id, status FROM items");
  return new Map(rows.map((row) => [String(row[0]), String(row[1])]));
}

// Each item's item.json and row agree on its status and stamp.
async function expectFilesAndRowsAgree(ids: readonly string[]) {
  const rows = await fixture.rows("SELECT id, status, changed_at FROM items");
  const byId = new Map(rows.map((row) => [String(row[0]), row]));
  for (const id of ids) {
    const file = itemJson(id);
    expect([id, byId.get(id)?.[1], byId.get(id)?.[2]]).toEqual([id, file.status, file.changedAt]);
  }
}

test("trashing more items than a slice changes each one once with a new stamp, and undo restores the records as read", async () => {
  const records = notes(COUNT);
  await library.items.saveItems(records);
  const before = await library.items.getItemsByIds(records.map((record) => record.id));
  const stampBefore = new Map(before.map((record) => [record.id, record.changedAt]));
  const edits = editor();
  const shownWhileWriting: unknown[] = [];
  driver.fate = () => {
    shownWhileWriting.push(edits.state().notice);
    return "send";
  };

  expect(await edits.setStatus([...records.map((record) => record.id), records[0].id], "trash")).toBe(true);

  expect(new Set(shownWhileWriting.map((notice) => JSON.stringify(notice)))).toEqual(
    new Set([JSON.stringify({ tone: "loading", title: "Moving to Trash…", detail: `${COUNT} items` })]),
  );
  expect(edits.state().notice).toEqual({ tone: "success", title: "Moved to Trash", detail: `${COUNT} items` });
  const rows = await statusRows();
  for (const record of records) {
    const file = itemJson(record.id);
    expect([record.id, file.status, rows.get(record.id)]).toEqual([record.id, "trash", "trash"]);
    expect(compareChangeStamps(String(file.changedAt), stampBefore.get(record.id)!)).toBeGreaterThan(0);
  }
  await expectFilesAndRowsAgree(records.map((record) => record.id));
  expect(existsSync(join(fixture.folder, pendingWriteFile))).toBe(false);
  const written = driver.transactions.flat().filter((statement) => statement.sql.startsWith('insert into "items"'));
  expect(written).toHaveLength(COUNT * 2);

  shownWhileWriting.length = 0;
  expect(await edits.undo()).toBe(true);
  expect(shownWhileWriting[0]).toEqual({ tone: "loading", title: "Undoing…", detail: `${COUNT} items` });
  expect(edits.state().notice).toBeNull();
  const restored = await library.items.getItemsByIds(records.map((record) => record.id));
  const strip = ({ changedAt: _changedAt, ...rest }: (typeof before)[number]) => rest;
  expect(restored.map(strip).sort((a, b) => a.id.localeCompare(b.id))).toEqual(before.map(strip).sort((a, b) => a.id.localeCompare(b.id)));
  await expectFilesAndRowsAgree(records.map((record) => record.id));
});

test("a change another window wrote to a later slice while an earlier one was changed is kept", async () => {
  const records = notes(COUNT);
  await library.items.saveItems(records);
  const other = await openLibraryService(fixture.opening({ welcomePhoto: false }));
  const last = records[COUNT - 1];
  let waited = false;
  await library.items.changeItems(
    records.map((record) => record.id),
    async (current) => {
      if (!waited) {
        waited = true;
        await other.items.changeItem(last.id, (stored) => ({ ...stored, note: "Written elsewhere" }));
      }
      return { ...current, status: "archived" };
    },
  );
  const kept = await library.items.getItem(last.id);
  expect([kept?.status, kept?.note]).toEqual(["archived", "Written elsewhere"]);
  expect(itemJson(last.id)).toMatchObject({ status: "archived", note: "Written elsewhere" });
});

test("a slice that fails half-way is reported as a failure; the slices before it are done and an opening brings the failed one in line", async () => {
  const records = notes(COUNT);
  await library.items.saveItems(records);
  const sent = driver.transactions.length;
  driver.fate = (_statements, number) => (number === sent + 2 ? "fail" : "send");
  const client = new QueryClient({ defaultOptions: { queries: { retry: false, networkMode: "always" } } });
  const allItems = wordPagesKey(libraryQueryFor(placeForView("all"), "", []));
  client.setQueryData(allItems, { pages: [{ items: records, nextOffset: null }], pageParams: [0] });
  const edits = editor(client);

  expect(await edits.setStatus(records.map((record) => record.id), "archived")).toBe(false);
  expect(edits.state().notice).toMatchObject({ tone: "error", title: CHANGES_NOT_SAVED_TITLE });
  expect(edits.state().canUndo).toBe(false);
  // The lists are read again, so they show the slices that were stored.
  expect(client.getQueryState(allItems)?.isInvalidated).toBe(true);

  const rows = await statusRows();
  const statuses = records.map((record) => rows.get(record.id));
  expect(statuses.slice(0, BULK_SLICE_SIZE).every((status) => status === "archived")).toBe(true);
  expect(statuses.slice(BULK_SLICE_SIZE).every((status) => status === "active")).toBe(true);
  expect(records.slice(0, BULK_SLICE_SIZE).every((record) => itemJson(record.id).status === "archived")).toBe(true);

  driver.fate = () => "send";
  await openLibraryService(fixture.opening({ welcomePhoto: false }));
  await expectFilesAndRowsAgree(records.map((record) => record.id));
  expect(existsSync(join(fixture.folder, pendingWriteFile))).toBe(false);
});

test("an app that stopped in the middle of a large write finds each item old or new, and its index matching the files, at the next opening", async () => {
  const records = notes(COUNT);
  await library.items.saveItems(records);
  const sent = driver.transactions.length;
  driver.fate = (_statements, number) => (number === sent + 2 ? "hang" : "send");
  void library.items.setStatus(
    records.map((record) => record.id),
    "trash",
  );
  await expect.poll(() => driver.transactions.length, { timeout: 20_000 }).toBe(sent + 2);

  await openLibraryService(fixture.opening({ welcomePhoto: false }));
  await expectFilesAndRowsAgree(records.map((record) => record.id));
  const rows = await statusRows();
  expect(records.slice(0, BULK_SLICE_SIZE).every((record) => rows.get(record.id) === "trash")).toBe(true);
  expect(records.every((record) => ["active", "trash"].includes(rows.get(record.id)!))).toBe(true);
});
