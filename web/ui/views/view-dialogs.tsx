// The dialogs of the library page: moving items to a collection, and the confirmations of
// trashing, deleting and emptying the trash.
import * as DialogPrimitive from "@radix-ui/react-dialog";
import type { CollectionSummary } from "../../library/repositories/collection-repository";
import { ConfirmSheet } from "../kit/confirm-sheet";
import { shortId } from "../../library/record/short-id";
import { ItemPicker } from "../cards/item-picker";
import { collectionPickerOrder } from "../cards/picker-ranking";
import { FolderMark } from "../collections/folder-mark";
import { itemsWord } from "./view-rules";

export type PendingConfirmation = { kind: "trash" | "delete"; ids: string[] } | { kind: "empty-trash" } | null;

export function confirmationTexts(pending: Exclude<PendingConfirmation, null>): { title: string; description: string; confirm: string } {
  if (pending.kind === "empty-trash") {
    return {
      title: "Empty Trash?",
      description: "This permanently removes every item in Trash, including items outside the current search. You can’t undo it.",
      confirm: "Empty Trash",
    };
  }
  const one = pending.ids.length === 1;
  const count = pending.ids.length;
  if (pending.kind === "trash") {
    return {
      title: one ? "Move this item to Trash?" : `Move ${count} items to Trash?`,
      description: one ? "You can restore this item from Trash later." : `You can restore ${count} items from Trash later.`,
      confirm: "Move to Trash",
    };
  }
  return {
    title: one ? "Delete this item forever?" : `Delete ${count} items forever?`,
    description: one
      ? "This permanently removes this item and its files from your library. You can’t undo it."
      : `This permanently removes ${count} items and their files from your library. You can’t undo it.`,
    confirm: "Delete forever",
  };
}

export function ConfirmationDialog({ pending, onCancel, onConfirm }: { pending: PendingConfirmation; onCancel(): void; onConfirm(pending: Exclude<PendingConfirmation, null>): void }) {
  const texts = pending ? confirmationTexts(pending) : { title: "", description: "", confirm: "" };
  return (
    <ConfirmSheet
      open={pending !== null}
      onOpenChange={(open) => {
        if (!open) onCancel();
      }}
      title={texts.title}
      description={texts.description}
      confirmLabel={texts.confirm}
      onConfirm={() => pending && onConfirm(pending)}
    />
  );
}

export interface MoveDialogProps {
  count: number | null;
  collections: readonly CollectionSummary[];
  recent: readonly string[];
  counts: Readonly<Record<string, number>>;
  activity: Readonly<Record<string, number>>;
  onClose(): void;
  onMove(collection: CollectionSummary): void;
}

export function MoveDialog({ count, collections, recent, counts, activity, onClose, onMove }: MoveDialogProps) {
  const title = count === null ? "" : `Move ${itemsWord(count)} to…`;
  const entries = collectionPickerOrder(collections, recent, activity).map((collection) => ({
    id: collection.id,
    name: collection.name,
    count: counts[collection.id] ?? 0,
    mark: <FolderMark collectionId={collection.id} />,
  }));
  return (
    <DialogPrimitive.Root open={count !== null} onOpenChange={(open) => !open && onClose()}>
      <DialogPrimitive.Portal>
        <DialogPrimitive.Overlay className="fixed inset-0 z-50 bg-content-dark/30" />
        <DialogPrimitive.Content aria-describedby={undefined} className="liquid-glass fixed left-1/2 top-[22%] z-50 w-[400px] -translate-x-1/2 overflow-hidden rounded-2xl text-ink shadow-2xl outline-none">
          <DialogPrimitive.Title className="sr-only">{title}</DialogPrimitive.Title>
          <ItemPicker
            entries={entries}
            placeholder={title}
            emptyText={collections.length === 0 ? "No collections yet. Type a name to make one." : "No collection by that name"}
            onPick={(entry) => {
              const collection = collections.find((candidate) => candidate.id === entry.id);
              if (collection) onMove(collection);
            }}
            onCreate={(name) => onMove({ id: shortId(), name, description: "", icon: "folder" })}
          />
        </DialogPrimitive.Content>
      </DialogPrimitive.Portal>
    </DialogPrimitive.Root>
  );
}
