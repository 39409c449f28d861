// Item reminders: setting and clearing them, marking them shown, and which are pending, due or
// were shown lately. Times are compared as ISO-8601 UTC text with milliseconds.
import { and, asc, desc, gte, isNotNull, isNull, lte, ne, type SQL } from "drizzle-orm";
import { items } from "../database/schema";
import type { ItemRecord } from "../record/item-record";
import type { ItemRepository, LibraryItem, LibraryStorage } from "./item-repository";
import { defaultEventReminder } from "./new-items";

const shownWindowMs = 24 * 60 * 60 * 1000;

const isoTime = (time: Date | string | number) => new Date(time).toISOString();

function pendingCondition(): SQL {
  return and(isNotNull(items.reminderAt), isNull(items.reminderNotifiedAt), ne(items.status, "trash"))!;
}

export class ReminderRepository {
  readonly storage: LibraryStorage;
  readonly items: ItemRepository;

  constructor(storage: LibraryStorage, itemRepository: ItemRepository) {
    this.storage = storage;
    this.items = itemRepository;
  }

  async set(itemId: string, time: Date | string | number): Promise<void> {
    const at = isoTime(time);
    await this.items.changeItem(itemId, (record) => ({ ...record, reminder: { at } }));
  }

  async clear(itemId: string): Promise<void> {
    await this.items.changeItem(itemId, (record) => {
      if (record.reminder === undefined) return null;
      const { reminder: _cleared, ...rest } = record;
      return rest as ItemRecord;
    });
  }

  // An event moves on to its next default reminder while one lies ahead; anything else is shown.
  async markShown(itemIds: readonly string[], now: Date): Promise<void> {
    await this.items.changeItems(itemIds, (record) => {
      if (record.reminder === undefined || record.reminder.notifiedAt !== undefined) return null;
      const next = defaultEventReminder(record, now);
      if (next !== undefined && next > isoTime(now)) return { ...record, reminder: { at: next } };
      return { ...record, reminder: { ...record.reminder, notifiedAt: isoTime(now) } };
    });
  }

  due(now: Date): Promise<LibraryItem[]> {
    return this.recordsWhere(and(pendingCondition(), lte(items.reminderAt, isoTime(now)))!, asc(items.reminderAt));
  }

  pending(): Promise<LibraryItem[]> {
    return this.recordsWhere(pendingCondition(), asc(items.reminderAt));
  }

  shown(now: Date = new Date()): Promise<LibraryItem[]> {
    const since = isoTime(now.getTime() - shownWindowMs);
    return this.recordsWhere(
      and(gte(items.reminderNotifiedAt, since), ne(items.status, "trash"))!,
      desc(items.reminderNotifiedAt),
    );
  }

  private async recordsWhere(condition: SQL, order: SQL): Promise<LibraryItem[]> {
    await this.storage.database.waitForPendingWrites();
    const rows = await this.storage.database.queries.select().from(items).where(condition).orderBy(order, asc(items.id));
    return this.items.readItemRecordsFromRows(rows);
  }
}
