// The pickers inside an item's context menu: its collections, its tags and its reminder.
import { useEffect, useRef, type ComponentProps } from "react";
import type { ItemRecord } from "../../library/record/item-record";
import { useLibraryContext } from "../../library/library-context";
import { pendingReminder } from "../../recipes/reminder-presets";
import { ReminderPicker } from "../../recipes/reminder-picker";
import { ItemPicker } from "../cards/item-picker";
import { ItemCollectionPicker, useItemCollections } from "../collections/item-collection-picker";
import { cn } from "../kit/class-names";
import { closeAllMenus, MenuFormPanel } from "../kit/glass-menu";
import { tagMenuEntries } from "./item-action-rules";

// The collection picker's active entry takes the menus' solid highlight.
const SOLID_HIGHLIGHT = "[&_[role=option][aria-selected=true]]:bg-hud-highlight [&_[role=option][aria-selected=true]]:text-content-light";

// A submenu's form panel whose field takes the focus when it opens and when the pointer comes in:
// the parent menu keeps focusing its own rows while the pointer crosses them.
function PickerPanel(props: ComponentProps<typeof MenuFormPanel>) {
  const panel = useRef<HTMLDivElement>(null);
  const focusField = () => {
    const root = panel.current;
    if (root && !root.contains(document.activeElement)) root.querySelector("input")?.focus();
  };
  useEffect(() => {
    const frame = requestAnimationFrame(focusField);
    return () => cancelAnimationFrame(frame);
  }, []);
  return <MenuFormPanel ref={panel} onPointerEnter={focusField} {...props} />;
}

type MenuItem = Pick<ItemRecord, "id" | "collectionIds" | "tags" | "reminder">;

export function CollectionMenuPicker({ item }: { item: MenuItem }) {
  const picker = useItemCollections(item);
  return (
    <PickerPanel className={cn("w-[260px] p-0", SOLID_HIGHLIGHT)} data-collection-menu-picker>
      <ItemCollectionPicker {...picker} placeholder="Search collections…" />
    </PickerPanel>
  );
}

export function TagMenuPicker({ item }: { item: MenuItem }) {
  const { library } = useLibraryContext();
  const entries = tagMenuEntries(library.overview.tags, item.tags);
  return (
    <PickerPanel className="w-[230px] p-0" data-tag-menu-picker>
      <ItemPicker
        entries={entries}
        placeholder="Search or add tags…"
        emptyText={entries.length > 0 ? "No tag by that name" : "No tags yet. Type one."}
        onPick={(entry) => void library.toggleTag(item.id, entry.name)}
        onCreate={(name) => void library.toggleTag(item.id, name)}
      />
    </PickerPanel>
  );
}

export function ReminderMenuPicker({ item }: { item: MenuItem }) {
  const { library } = useLibraryContext();
  return (
    <PickerPanel className="w-[260px] p-0" data-reminder-menu-picker>
      <ReminderPicker
        reminderAt={pendingReminder(item)}
        onPick={(at) => {
          closeAllMenus();
          void library.setReminder(item.id, at);
        }}
        onRemove={() => {
          closeAllMenus();
          void library.clearReminder(item.id);
        }}
      />
    </PickerPanel>
  );
}
