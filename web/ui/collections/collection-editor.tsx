// One dialog for a new and an existing collection: the folder drawing with the typed name, the
// name and description fields, and a delete mode that asks with "Keep" focused.
import { useEffect, useRef, useState } from "react";
import type { CollectionSummary } from "../../library/repositories/collection-repository";
import type { LibraryItem } from "../../library/repositories/item-rows";
import { AppButton } from "../kit/buttons";
import { cn } from "../kit/class-names";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "../kit/dialog";
import { deleteCollectionText } from "../views/collection-browser";
import { PreviewThumb } from "../views/collection-browser-view";
import { FolderDrawing } from "./folder-mark";
import {
  canSaveCollection,
  COLLECTION_DESCRIPTION_LIMIT,
  COLLECTION_NAME_LIMIT,
  collectionToSave,
  editorTitles,
  limitText,
} from "./collection-editor-rules";

export interface CollectionEditorProps {
  // null: a new collection.
  collection: CollectionSummary | null;
  itemCount: number;
  // The collection's first items, drawn as the folder's papers.
  previews?: readonly LibraryItem[];
  onSave(collection: CollectionSummary): void;
  onDelete(collection: CollectionSummary): void;
  onClose(): void;
}

export function CollectionEditor({ collection, itemCount, previews = [], onSave, onDelete, onClose }: CollectionEditorProps) {
  const [name, setName] = useState(collection?.name ?? "");
  const [description, setDescription] = useState(collection?.description ?? "");
  const [deleting, setDeleting] = useState(false);
  const keepRef = useRef<HTMLButtonElement>(null);
  const nameRef = useRef<HTMLInputElement>(null);
  const texts = editorTitles(collection);
  useEffect(() => {
    if (deleting) keepRef.current?.focus();
  }, [deleting]);

  const save = () => {
    if (!canSaveCollection(name)) return;
    onSave(collectionToSave(collection, name, description));
  };
  const field = "w-full rounded-lg border border-ink/10 bg-ink/[0.03] px-3 py-2 text-[13px] text-ink outline-none placeholder:text-ink/35 focus:border-accent/60";

  return (
    <Dialog open onOpenChange={(open) => !open && onClose()}>
      <DialogContent
        className="w-[340px] max-w-[340px] gap-0 p-5"
        showCloseButton={false}
        data-collection-editor
        data-mode={deleting ? "delete" : "edit"}
        onOpenAutoFocus={(event) => {
          event.preventDefault();
          nameRef.current?.focus();
        }}
      >
        <DialogTitle className="sr-only">{texts.title}</DialogTitle>
        <DialogDescription className="sr-only">{texts.description}</DialogDescription>
        <div
          className={cn(
            "relative mx-auto w-[200px] transition-transform duration-300 motion-reduce:transition-none",
            deleting && "[transform:perspective(600px)_rotateX(18deg)_scale(0.94)]",
          )}
        >
          {deleting ? <div aria-hidden className="absolute inset-x-4 bottom-0 h-16 rounded-full bg-destructive/40 blur-2xl" /> : null}
          <FolderDrawing collectionId={collection?.id ?? "new"} papers={previews.slice(0, 3).map((item) => <PreviewThumb key={item.id} item={item} />)}
            open={false} label={<span className="truncate text-[13px] font-semibold">{name.trim() || "Untitled"}</span>} />
        </div>
        {deleting && collection ? (
          <div className="mt-4 text-center">
            <p className="text-[15px] font-semibold">{`Delete “${collection.name}”?`}</p>
            <p className="mt-1 text-[13px] text-ink/65">{deleteCollectionText(itemCount)}</p>
            <div className="mt-4 flex justify-center gap-2">
              <AppButton ref={keepRef} onClick={() => setDeleting(false)}>
                Keep
              </AppButton>
              <AppButton tone="destructive" onClick={() => onDelete(collection)}>
                Delete
              </AppButton>
            </div>
          </div>
        ) : (
          <form
            className="mt-4 flex flex-col gap-2"
            onSubmit={(event) => {
              event.preventDefault();
              save();
            }}
          >
            <input
              ref={nameRef}
              aria-label="Collection name"
              placeholder="Untitled collection"
              maxLength={COLLECTION_NAME_LIMIT}
              value={name}
              onChange={(event) => setName(limitText(event.target.value, COLLECTION_NAME_LIMIT))}
              className={field}
            />
            <textarea
              aria-label="Description"
              placeholder="Add a description"
              maxLength={COLLECTION_DESCRIPTION_LIMIT}
              rows={2}
              value={description}
              onChange={(event) => setDescription(limitText(event.target.value, COLLECTION_DESCRIPTION_LIMIT))}
              className={cn(field, "resize-none")}
            />
            <div className="mt-2 flex items-center gap-2">
              {collection ? (
                <AppButton type="button" tone="quiet" className="text-destructive-text" onClick={() => setDeleting(true)}>
                  Delete collection
                </AppButton>
              ) : null}
              <div className="flex-1" />
              <AppButton type="button" onClick={onClose}>
                Cancel
              </AppButton>
              <AppButton type="submit" tone="primary" disabled={!canSaveCollection(name)}>
                {texts.confirm}
              </AppButton>
            </div>
          </form>
        )}
      </DialogContent>
    </Dialog>
  );
}
