// Saves an open item's edits one at a time: while one save is on its way, later edits of the same
// item merge into one waiting save, so typing never queues a write per key and the last edit is
// always the one stored.
import type { ItemRecord } from "../../library/record/item-record";

export type ItemFields = Partial<ItemRecord>;

export interface FieldSaver {
  save(id: string, fields: ItemFields): void;
  // Resolves once nothing waits and nothing is on its way.
  settled(): Promise<void>;
}

export function createFieldSaver(send: (id: string, fields: ItemFields) => Promise<unknown>): FieldSaver {
  const waiting = new Map<string, ItemFields>();
  let running: Promise<void> | null = null;

  async function drain(): Promise<void> {
    while (waiting.size > 0) {
      const [id, fields] = waiting.entries().next().value as [string, ItemFields];
      waiting.delete(id);
      try {
        await send(id, fields);
      } catch (error) {
        console.error("❌ An item page edit wasn't saved.", error);
      }
    }
    running = null;
  }

  return {
    save(id, fields) {
      waiting.set(id, { ...waiting.get(id), ...fields });
      running ??= drain();
    },
    settled: () => running ?? Promise.resolve(),
  };
}
