// A collection's options menu: pin or unpin, edit, and delete after asking.
import { useState, type ReactNode } from "react";
import { ConfirmSheet } from "../kit/confirm-sheet";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuSeparator, DropdownMenuTrigger } from "../kit/glass-menu";
import { icons } from "../kit/icons";
import { deleteCollectionText } from "../views/collection-browser";

export interface CollectionMenuProps {
  collection: { id: string; name: string };
  itemCount: number;
  pinned: boolean;
  onTogglePin(): void;
  onEdit(): void;
  onDelete(): void;
  children: ReactNode;
}

export function CollectionMenu({ collection, itemCount, pinned, onTogglePin, onEdit, onDelete, children }: CollectionMenuProps) {
  const [asking, setAsking] = useState(false);
  return (
    <>
      <DropdownMenu>
        <DropdownMenuTrigger asChild aria-label={`${collection.name} options`}>
          {children}
        </DropdownMenuTrigger>
        <DropdownMenuContent aria-label={`${collection.name} options`} align="end">
          <DropdownMenuItem icon={icons.pin} label={pinned ? "Unpin from sidebar" : "Pin to sidebar"} onSelect={onTogglePin} />
          <DropdownMenuItem icon={icons.edit} label="Edit collection…" onSelect={onEdit} />
          <DropdownMenuSeparator />
          <DropdownMenuItem icon={icons.trash} label="Delete collection" destructive onSelect={() => setAsking(true)} />
        </DropdownMenuContent>
      </DropdownMenu>
      <ConfirmSheet
        open={asking}
        onOpenChange={setAsking}
        title={`Delete “${collection.name}”?`}
        description={deleteCollectionText(itemCount)}
        confirmLabel="Delete"
        onConfirm={() => {
          setAsking(false);
          onDelete();
        }}
      />
    </>
  );
}
