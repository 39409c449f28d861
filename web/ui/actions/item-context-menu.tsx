// The entries of an item's context menu: open, select, open in browser, show in the file manager,
// index, collections, tags, favourite, reminder, copy, share, archive or restore, trash and
// permanent deletion (asked first).
import { useState, useSyncExternalStore } from "react";
import type { ItemRecord } from "../../library/record/item-record";
import { useLibraryContext } from "../../library/library-context";
import { absoluteItemFilePath, libraryFolderPath } from "../../library/native-command-bridge";
import { itemFolderPath } from "../../library/record/item-files";
import { openPath, openUrl, revealItemInDir } from "../../pages/shell";
import { showInFileManagerLabel } from "../../pages/services/desktop-wording";
import { icons } from "../kit/icons";
import { ConfirmSheet } from "../kit/confirm-sheet";
import {
  ContextMenuContent,
  ContextMenuItem,
  ContextMenuSeparator,
  ContextMenuSub,
  ContextMenuSubContent,
  ContextMenuSubTrigger,
} from "../kit/glass-menu";
import { useUiSound } from "../sounds/use-sound-patch";
import { itemSourceLink } from "../cards/item-picture";
import { libraryAiEnabledSetting } from "../../enrichment/ai-settings";
import { canOfferIndex, copyEntries, localFileOf, wholeCopyText, type CopyEntry } from "./item-action-rules";
import { CollectionMenuPicker, ReminderMenuPicker, TagMenuPicker } from "./item-menu-pickers";
import { canShareQuotes, shareQuote } from "./quote-share";
import { copyItemFile, COPY_FAILED_MESSAGE, COPY_FAILED_TITLE, defaultClipboardRoute, FILE_UNAVAILABLE_MESSAGE, NO_FILE_CLIPBOARD_MESSAGE, type ClipboardRoute } from "./item-clipboard";

export const DELETE_ITEM_TITLE = "Delete this item forever?";
export const DELETE_ITEM_MESSAGE = "This permanently removes this item and its files from your library. You can’t undo it.";

export function useCopyEntry(route: () => ClipboardRoute = defaultClipboardRoute) {
  const { library } = useLibraryContext();
  const wholeText = (item: Pick<ItemRecord, "id">, entry: Extract<CopyEntry, { text: string }>) =>
    wholeCopyText(item, entry, async (id) => {
      if (!library.services) throw new Error(COPY_FAILED_MESSAGE);
      return library.services.items.getItem(id);
    });
  const play = useUiSound();
  return async (item: Pick<ItemRecord, "id" | "title">, entry: CopyEntry) => {
    try {
      const r = route();
      if (entry.id === "file") await copyItemFile(item, entry.file, r);
      else await r.writeText(await wholeText(item, entry));
      play("copied");
    } catch (error) {
      const message = typeof error === "string" ? error : error instanceof Error ? error.message : "";
      const told = message === NO_FILE_CLIPBOARD_MESSAGE || message === FILE_UNAVAILABLE_MESSAGE;
      library.reportError(told ? message : COPY_FAILED_MESSAGE, COPY_FAILED_TITLE);
    }
  };
}

// Reveals the item's local file in the file manager, or opens the item's folder.
function showInFileManager(item: ItemRecord): Promise<void> {
  const file = localFileOf(item.content);
  if (file) return revealItemInDir(absoluteItemFilePath(item, file.path));
  return openPath(`${libraryFolderPath()}/${itemFolderPath(item)}`);
}

const aiSetting = libraryAiEnabledSetting();

function useAiOn(): boolean {
  return useSyncExternalStore(
    (listener) => aiSetting.subscribe(() => listener()),
    () => aiSetting.read(),
    () => aiSetting.read(),
  );
}

// A submenu row's label with its count before the chevron.
function countedLabel(label: string, count: number) {
  return (
    <span className="flex items-center gap-2">
      <span className="min-w-0 flex-1 truncate">{label}</span>
      <span className="text-[12px] text-ink/65 tabular-nums group-data-[highlighted]/row:text-content-light/70">{count}</span>
    </span>
  );
}

export interface ItemMenuProps {
  item: ItemRecord;
  onOpen(id: string): void;
  onSelect(id: string): void;
}

export function ItemContextMenuContent({ item, onOpen, onSelect }: ItemMenuProps) {
  const { library } = useLibraryContext();
  const copy = useCopyEntry();
  const [deleting, setDeleting] = useState(false);
  const link = itemSourceLink(item);
  const entries = copyEntries(item);
  const inTrash = item.status === "trash";
  const aiOn = useAiOn();
  const sharing = item.content.kind === "quote" && canShareQuotes();
  return (
    <>
      <ContextMenuContent className="w-[230px]">
        <ContextMenuItem icon={icons.arrowUpRight} label="Open" onSelect={() => onOpen(item.id)} />
        <ContextMenuItem icon={icons.checkCircle} label="Select" onSelect={() => onSelect(item.id)} />
        {link && /^https?:/i.test(link) ? (
          <ContextMenuItem icon={icons.externalLink} label="Open in browser" onSelect={() => void openUrl(link)} />
        ) : null}
        <ContextMenuItem
          icon={icons.folder}
          label={showInFileManagerLabel()}
          onSelect={() => void showInFileManager(item).catch((error) => console.error("❌ The file manager couldn't show the item.", error))}
        />
        {canOfferIndex(item, aiOn) ? (
          <ContextMenuItem icon={icons.sparkles} label="Index" onSelect={() => void library.indexItem(item.id)} />
        ) : null}
        {!inTrash ? (
          <>
            <ContextMenuSeparator />
            <ContextMenuSub>
              <ContextMenuSubTrigger icon={icons.folder} label={countedLabel("Add to collection", item.collectionIds.length)} />
              <ContextMenuSubContent className="p-0">
                <CollectionMenuPicker item={item} />
              </ContextMenuSubContent>
            </ContextMenuSub>
            <ContextMenuSub>
              <ContextMenuSubTrigger icon={icons.tags} label={countedLabel("Tags", item.tags.length)} />
              <ContextMenuSubContent className="p-0">
                <TagMenuPicker item={item} />
              </ContextMenuSubContent>
            </ContextMenuSub>
            <ContextMenuItem
              icon={item.favorite ? icons.starFilled : icons.star}
              label={item.favorite ? "Remove from favorites" : "Add to favorites"}
              onSelect={() => void library.toggleFavorite(item)}
            />
            <ContextMenuSub>
              <ContextMenuSubTrigger icon={icons.reminder} label="Remind me" />
              <ContextMenuSubContent className="p-0">
                <ReminderMenuPicker item={item} />
              </ContextMenuSubContent>
            </ContextMenuSub>
          </>
        ) : null}
        {entries.length > 0 || sharing ? <ContextMenuSeparator /> : null}
        {entries.length > 0 ? (
          <ContextMenuSub>
            <ContextMenuSubTrigger icon={icons.copy} label="Copy" />
            <ContextMenuSubContent>
              {entries.map((entry) => (
                <ContextMenuItem key={entry.id} label={entry.label} onSelect={() => void copy(item, entry)} />
              ))}
            </ContextMenuSubContent>
          </ContextMenuSub>
        ) : null}
        {sharing ? <ContextMenuItem icon={icons.share} label="Share…" onSelect={() => shareQuote(item)} /> : null}
        <ContextMenuSeparator />
        {item.status === "active" ? (
          <ContextMenuItem icon={icons.archive} label="Archive" onSelect={() => void library.setStatus([item.id], "archived")} />
        ) : (
          <ContextMenuItem icon={icons.restore} label="Restore to library" onSelect={() => void library.setStatus([item.id], "active")} />
        )}
        <ContextMenuSeparator />
        {!inTrash ? (
          <ContextMenuItem icon={icons.trash} label="Move to Trash" destructive onSelect={() => void library.setStatus([item.id], "trash")} />
        ) : null}
        <ContextMenuItem icon={icons.trash} label="Delete Permanently" destructive onSelect={() => setDeleting(true)} />
      </ContextMenuContent>
      <ConfirmSheet
        open={deleting}
        onOpenChange={setDeleting}
        title={DELETE_ITEM_TITLE}
        description={DELETE_ITEM_MESSAGE}
        confirmLabel="Delete forever"
        tone="destructive"
        onConfirm={() => {
          setDeleting(false);
          void library.deletePermanently([item.id]);
        }}
      />
    </>
  );
}
