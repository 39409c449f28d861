// Item reminders over the real test host: pending, due and shown, and event reminders that
// step on to the next default time.
import { expect, test } from "vitest";
import { useLibraryFixture } from "../../test/library-fixture";
import type { ItemRecord, ItemReminder } from "../record/item-record";
import { openLibraryService, type LibraryService } from "../library-service";
import { newItem, newLinkItem, newTextItem } from "./new-items";
import { shortId } from "../record/short-id";

let library: LibraryService;
const fixture = useLibraryFixture(["info", "warn"], async (started) => {
  library = await openLibraryService(started.opening({ welcomePhoto: false }));
});

const now = new Date("2026-06-10T12:00:00.000Z");
const at = (ms: number) => new Date(now.getTime() + ms).toISOString();
const hour = 60 * 60 * 1000;
const context = () => ({ createId: shortId, now: () => new Date() });
const note = (text: string, fields: Partial<ItemRecord> = {}): ItemRecord => ({ ...newTextItem("note", text, context()), ...fields });

// An event starting at the given time, written with a numeric offset as events are.
function event(startsAt: Date, reminder: ItemReminder): ItemRecord {
  const local = new Date(startsAt.getTime() + 2 * hour).toISOString().replace(/\.\d{3}Z$/, "+02:00");
  return {
    ...newItem(
      {
        title: "Concert",
        content: { kind: "event", event: { name: "Concert", startsAt: local, venue: { name: "Hall" } } },
        appearance: { dominantColor: "#cfc8b9" },
      },
      context(),
    ),
    reminder,
  };
}

const titles = (records: { title: string }[]) => records.map((record) => record.title);
const reminderOf = async (id: string) => (await library.items.getItem(id))?.reminder;

test("a reminder at now is due, a later one is not; trashed items never are, archived ones are", async () => {
  await library.items.saveItems([
    note("At now", { reminder: { at: at(0) } }),
    note("Earlier", { reminder: { at: at(-hour) } }),
    note("One ms later", { reminder: { at: at(1) } }),
    note("Trashed", { reminder: { at: at(-hour) }, status: "trash" }),
    note("Archived", { reminder: { at: at(-2 * hour) }, status: "archived" }),
    note("Shown", { reminder: { at: at(-hour), notifiedAt: at(-hour) } }),
    note("No reminder"),
  ]);
  expect(titles(await library.reminders.due(now))).toEqual(["Archived", "Earlier", "At now"]);
});

test("pending lists every reminder not yet shown and not in the trash, items being prepared included, soonest first", async () => {
  await library.items.saveItems([
    note("Later", { reminder: { at: at(3 * hour) } }),
    note("Sooner", { reminder: { at: at(hour) } }),
    note("Trashed", { reminder: { at: at(hour) }, status: "trash" }),
    note("Shown", { reminder: { at: at(-hour), notifiedAt: at(-hour) } }),
  ]);
  await library.items.beginLinkCapture({
    ...newLinkItem("https://example.com/a", undefined, context()),
    title: "Preparing",
    reminder: { at: at(2 * hour) },
  });
  expect(titles(await library.reminders.pending())).toEqual(["Sooner", "Preparing", "Later"]);
});

test("set writes the time as UTC with milliseconds and makes a shown reminder pending again; clear removes it", async () => {
  const item = note("Call", { reminder: { at: at(-hour), notifiedAt: at(-hour) } });
  const plain = note("Plain");
  await library.items.saveItems([item, plain]);

  await library.reminders.set(item.id, "2026-06-11T09:30+02:00");
  expect(await reminderOf(item.id)).toEqual({ at: "2026-06-11T07:30:00.000Z" });
  expect(await fixture.rows("SELECT reminder_at, reminder_notified_at FROM items WHERE id = ?", [item.id])).toEqual([
    ["2026-06-11T07:30:00.000Z", null],
  ]);

  await library.reminders.clear(item.id);
  expect(await reminderOf(item.id)).toBeUndefined();
  expect(JSON.parse(fixture.readFile(`items/${item.id}/item.json`))).not.toHaveProperty("reminder");

  const stamp = JSON.parse(fixture.readFile(`items/${plain.id}/item.json`)).changedAt;
  await library.reminders.clear(plain.id);
  await library.reminders.set("missing", now);
  expect(JSON.parse(fixture.readFile(`items/${plain.id}/item.json`)).changedAt).toBe(stamp);
  expect(await fixture.rows("SELECT count(*) FROM items")).toEqual([[2]]);
});

test("an event's reminder steps back a day, then an hour, and is then marked shown", async () => {
  const startsAt = new Date(now.getTime() + 24 * hour);
  const concert = event(startsAt, { at: at(0) });
  await library.items.saveItems([concert]);

  await library.reminders.markShown([concert.id], now);
  expect(await reminderOf(concert.id)).toEqual({ at: new Date(startsAt.getTime() - hour).toISOString() });

  const hourBefore = new Date(startsAt.getTime() - hour);
  expect(titles(await library.reminders.due(hourBefore))).toEqual(["Concert"]);
  await library.reminders.markShown([concert.id], hourBefore);
  expect(await reminderOf(concert.id)).toEqual({ at: hourBefore.toISOString(), notifiedAt: hourBefore.toISOString() });
  expect(await library.reminders.due(new Date(startsAt.getTime() + hour))).toEqual([]);
});

test("an event three days ahead whose chosen reminder is due moves on to a day before its start", async () => {
  const startsAt = new Date(now.getTime() + 72 * hour);
  const concert = event(startsAt, { at: at(-hour) });
  await library.items.saveItems([concert]);
  await library.reminders.markShown([concert.id], now);
  expect(await reminderOf(concert.id)).toEqual({ at: new Date(startsAt.getTime() - 24 * hour).toISOString() });
});

test("markShown sets notifiedAt on other items and leaves alone those without a reminder or already shown", async () => {
  const due = note("Due", { reminder: { at: at(-hour) } });
  const none = note("None");
  const shown = note("Shown", { reminder: { at: at(-2 * hour), notifiedAt: at(-hour) } });
  await library.items.saveItems([due, none, shown]);
  const stampOf = (id: string) => JSON.parse(fixture.readFile(`items/${id}/item.json`)).changedAt;
  const before = [stampOf(none.id), stampOf(shown.id)];

  await library.reminders.markShown([due.id, none.id, shown.id, "missing"], now);

  expect(await reminderOf(due.id)).toEqual({ at: at(-hour), notifiedAt: now.toISOString() });
  expect([stampOf(none.id), stampOf(shown.id)]).toEqual(before);
  await expect(library.reminders.markShown([], now)).resolves.toBeUndefined();
});

test("shown lists the last 24 hours, newest first, without the trash", async () => {
  await library.items.saveItems([
    note("23 hours ago", { reminder: { at: at(-30 * hour), notifiedAt: at(-23 * hour) } }),
    note("25 hours ago", { reminder: { at: at(-30 * hour), notifiedAt: at(-25 * hour) } }),
    note("An hour ago", { reminder: { at: at(-2 * hour), notifiedAt: at(-hour) } }),
    note("Trashed", { reminder: { at: at(-2 * hour), notifiedAt: at(-hour) }, status: "trash" }),
    note("Pending", { reminder: { at: at(-hour) } }),
  ]);
  expect(titles(await library.reminders.shown(now))).toEqual(["An hour ago", "23 hours ago"]);
});
