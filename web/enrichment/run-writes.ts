// The item writes of a job's run, refused once the run's signal has fired. The signal is
// looked at inside the queued write itself, when the write's turn has come, so a run that ran
// out of time writes nothing after its slot was freed, even when a later run for the same
// item is already at work.
import type { ItemChange, ItemRepository } from "../library/repositories/item-repository";

export function unlessStopped(signal: AbortSignal, change: ItemChange): ItemChange {
  return async (record) => {
    if (signal.aborted) return null;
    const next = await change(record);
    return signal.aborted ? null : next;
  };
}

export type RunItemWrites = Pick<ItemRepository, "changeItem" | "changeItems" | "changeItemWithFiles">;

export function runItemWrites(items: RunItemWrites, signal: AbortSignal): RunItemWrites {
  return {
    changeItem: (id, change) => items.changeItem(id, unlessStopped(signal, change)),
    changeItems: (ids, change) => items.changeItems(ids, unlessStopped(signal, change)),
    changeItemWithFiles: (id, files, change) => items.changeItemWithFiles(id, files, unlessStopped(signal, change)),
  };
}
