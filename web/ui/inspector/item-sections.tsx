// The item panel's organising sections: collections, tags, colours and details.
import * as Popover from "@radix-ui/react-popover";
import { AnimatePresence, motion } from "motion/react";
import { useRef, useState, type KeyboardEvent } from "react";
import type { LibraryItem } from "../../library/repositories/item-rows";
import { useLibraryContext } from "../../library/library-context";
import { FolderMark } from "../collections/folder-mark";
import { ItemCollectionPicker, useItemCollections } from "../collections/item-collection-picker";
import { cn } from "../kit/class-names";
import { Icon, icons } from "../kit/icons";
import { AppTooltip } from "../kit/tooltip";
import { InspectorSection } from "./inspector-frame";
import type { DetailRow } from "./inspector-rules";
import { createTagLabel, tagFieldOptions, tagToAddOnEnter } from "./tag-field-rules";

const chipClasses = "inline-flex h-7 max-w-full items-center gap-1.5 rounded-full bg-ink/6 pr-1 pl-2.5 text-[12px] font-medium";
const removeClasses = "inline-flex size-5 items-center justify-center rounded-full text-ink/65 outline-none hover:bg-ink/10 hover:text-ink focus-visible:ring-2 focus-visible:ring-tint-blue";
const addClasses = "inline-flex h-7 items-center gap-1 rounded-full border border-dashed border-ink/20 px-2.5 text-[12px] text-ink/65 outline-none hover:bg-ink/5 hover:text-ink focus-visible:ring-2 focus-visible:ring-tint-blue";

export function CollectionsSection({ item }: { item: LibraryItem }) {
  const picker = useItemCollections(item);
  const [open, setOpen] = useState(false);
  const { collections, toggle } = picker;
  const held = collections.filter((collection) => item.collectionIds.includes(collection.id));
  return (
    <InspectorSection title="Collections" detail={held.length === 0 ? "Inbox" : undefined}>
      <div className="flex flex-wrap gap-1.5">
        {held.map((collection) => (
          <span key={collection.id} className={chipClasses}>
            <FolderMark collectionId={collection.id} />
            <span className="truncate">{collection.name}</span>
            <button type="button" aria-label={`Remove ${collection.name}`} className={removeClasses} onClick={() => toggle(collection)}>
              <Icon icon={icons.close} size={11} />
            </button>
          </span>
        ))}
        <Popover.Root open={open} onOpenChange={setOpen}>
          <Popover.Trigger asChild>
            <button type="button" aria-label="Add to a collection" className={addClasses}>
              <Icon icon={icons.add} size={12} />
              {held.length === 0 ? "Add" : null}
            </button>
          </Popover.Trigger>
          <Popover.Portal>
            <Popover.Content align="start" sideOffset={6} collisionPadding={12} className="liquid-glass liquid-glass-rim z-50 w-[288px] rounded-[12px] font-desktop text-ink">
              <ItemCollectionPicker {...picker} />
            </Popover.Content>
          </Popover.Portal>
        </Popover.Root>
      </div>
    </InspectorSection>
  );
}

export function TagsSection({ item, reducedMotion }: { item: LibraryItem; reducedMotion: boolean }) {
  const { library } = useLibraryContext();
  const [adding, setAdding] = useState(false);
  const [typed, setTyped] = useState("");
  const [chosen, setActive] = useState<number | null>(null);
  const composing = useRef(false);
  const libraryTags = library.overview.tags.map((tag) => tag.name);
  const options = tagFieldOptions(typed, libraryTags, item.tags);
  const entries = [...options.suggestions.map((name) => ({ name, create: false })), ...(options.create ? [{ name: options.create, create: true }] : [])];
  const onEnter = tagToAddOnEnter(options);
  const preferred = options.create !== null && onEnter === options.create ? entries.length - 1 : 0;
  const active = chosen ?? preferred;
  const add = (name: string | null) => {
    if (!name) return;
    void library.toggleTag(item.id, name);
    setTyped("");
    setActive(null);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter" && !composing.current && !event.nativeEvent.isComposing) {
      event.preventDefault();
      add(chosen === null ? onEnter : (entries[chosen]?.name ?? null));
    } else if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      setAdding(false);
      setTyped("");
    } else if (event.key === "ArrowDown") {
      event.preventDefault();
      setActive(Math.min(entries.length - 1, active + 1));
    } else if (event.key === "ArrowUp") {
      event.preventDefault();
      setActive(Math.max(0, active - 1));
    }
  };
  const spring = reducedMotion ? { duration: 0 } : { type: "spring" as const, stiffness: 520, damping: 34 };
  return (
    <InspectorSection title="Tags" detail={item.tags.length}>
      <div className="flex flex-wrap gap-1.5">
        <AnimatePresence initial={false}>
          {item.tags.map((tag) => (
            <motion.span key={tag} layout initial={{ scale: 0.85, opacity: 0 }} animate={{ scale: 1, opacity: 1 }} exit={{ scale: 0.85, opacity: 0 }} transition={spring} className={chipClasses}>
              <Icon icon={icons.tag} size={12} className="opacity-60" />
              <span className="truncate">{tag}</span>
              <button type="button" aria-label={`Remove ${tag}`} className={removeClasses} onClick={() => void library.toggleTag(item.id, tag)}>
                <Icon icon={icons.close} size={11} />
              </button>
            </motion.span>
          ))}
        </AnimatePresence>
        {adding ? null : (
          <button type="button" aria-label="Add a tag" className={addClasses} onClick={() => setAdding(true)}>
            <Icon icon={icons.add} size={12} />
            {item.tags.length === 0 ? "Add" : null}
          </button>
        )}
      </div>
      {adding ? (
        <div className="relative">
          <input
            autoFocus
            aria-label="Add a tag"
            placeholder="Tag name"
            value={typed}
            autoComplete="off"
            spellCheck={false}
            onCompositionStart={() => (composing.current = true)}
            onCompositionEnd={() => (composing.current = false)}
            onChange={(event) => {
              setTyped(event.target.value);
              setActive(null);
            }}
            onKeyDown={onKeyDown}
            onBlur={() => {
              if (typed.trim() === "") setAdding(false);
            }}
            className="h-8 w-full rounded-[8px] bg-ink/6 px-2.5 text-[13px] outline-none placeholder:text-ink/40 focus-visible:ring-2 focus-visible:ring-tint-blue/50"
          />
          {entries.length > 0 ? (
            <ul role="listbox" aria-label="Tag suggestions" className="mt-1 flex flex-col rounded-[8px] bg-ink/4 p-1">
              {entries.map((entry, index) => (
                <li
                  key={`${entry.create ? "+" : ""}${entry.name}`}
                  role="option"
                  aria-selected={index === active}
                  onPointerDown={(event) => event.preventDefault()}
                  onClick={() => add(entry.name)}
                  className={cn("flex h-7 cursor-default items-center justify-between rounded-[6px] px-2 text-[12px]", index === active && "bg-tint-blue text-content-light")}
                >
                  <span className="truncate">{entry.create ? createTagLabel(entry.name) : entry.name}</span>
                  {index === active ? <span className="text-[11px] opacity-75">Return</span> : null}
                </li>
              ))}
            </ul>
          ) : null}
        </div>
      ) : null}
    </InspectorSection>
  );
}

export function ColoursSection({ palette, writeText }: { palette: readonly string[]; writeText(text: string): Promise<void> }) {
  const [copied, setCopied] = useState<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  return (
    <InspectorSection title="Colours">
      <div className="flex flex-wrap gap-1.5">
        {palette.map((hex) => (
          <AppTooltip key={hex} content={copied === hex ? "Copied" : hex}>
            <button
              type="button"
              aria-label={hex}
              onClick={() =>
                void writeText(hex).then(() => {
                  setCopied(hex);
                  clearTimeout(timer.current);
                  timer.current = setTimeout(() => setCopied(null), 1_400);
                })
              }
              className="size-7 rounded-[7px] ring-1 ring-ink/10 outline-none focus-visible:ring-2 focus-visible:ring-tint-blue"
              style={{ background: hex }}
            />
          </AppTooltip>
        ))}
      </div>
    </InspectorSection>
  );
}

export function DetailsSection({ rows }: { rows: readonly DetailRow[] }) {
  return (
    <InspectorSection title="Details">
      <dl className="grid grid-cols-[auto_1fr] gap-x-3 gap-y-1.5 text-[12px]">
        {rows.map((row) => (
          <div key={row.label} className="contents" data-detail-row={row.label}>
            <dt className="text-ink/65">{row.label}</dt>
            <dd className="min-w-0 truncate text-right text-ink/85" title={row.value}>
              {row.value}
            </dd>
          </div>
        ))}
      </dl>
    </InspectorSection>
  );
}
