// The "collections" view: the collections in the chosen order and layout, with their previews.
import { useQuery } from "@tanstack/react-query";
import { useEffect, useRef, useState } from "react";
import type { CollectionSummary } from "../../library/repositories/collection-repository";
import { listCollectionPreviews } from "../../library/repositories/collection-repository";
import type { LibraryItem } from "../../library/repositories/item-repository";
import type { LibraryService } from "../../library/library-service";
import { cn } from "../kit/class-names";
import { Icon, icons } from "../kit/icons";
import { KindIcon, RemotePicture, resolvedAddress } from "../cards/card-support";
import { itemPictureAddress } from "../cards/item-picture";
import { CollectionMenu } from "../collections/collection-menu";
import { FolderDrawing, FolderMark } from "../collections/folder-mark";
import { collectionSections, relativeDate, sortCollections, type CollectionFacts } from "./collection-browser";
import type { CollectionBrowserSettings } from "./collection-settings";
import { itemCountText } from "./view-rules";

export function PreviewThumb({ item, className }: { item: LibraryItem; className?: string }) {
  const picture = resolvedAddress(item, itemPictureAddress(item));
  const [failed, setFailed] = useState(false);
  if (picture && !failed) return <RemotePicture src={picture} onError={() => setFailed(true)} className={cn("h-full w-full object-cover", className)} />;
  const content = item.content;
  if (content.kind === "note") {
    return <div className={cn("h-full w-full overflow-hidden bg-note-sand p-2 text-[9.5px] leading-tight text-ink", className)}>{content.note.text.slice(0, 300)}</div>;
  }
  if (content.kind === "code") {
    return <pre className={cn("h-full w-full overflow-hidden bg-code-canvas p-2 font-code text-[8px] text-code-ink", className)}>{content.snippet.code.split("\n").slice(0, 8).join("\n")}</pre>;
  }
  if (content.kind === "list") {
    return (
      <ul className={cn("h-full w-full overflow-hidden bg-list-paper p-2 text-[9px] text-ink", className)}>
        {content.entries.slice(0, 4).map((entry) => (
          <li key={entry.id} className="flex items-center gap-1">
            <input type="checkbox" checked={entry.checked} readOnly disabled className="size-2.5" />
            <span className="truncate">{entry.text}</span>
          </li>
        ))}
      </ul>
    );
  }
  return (
    <span className={cn("flex h-full w-full items-center justify-center bg-ink/6 text-ink/65", className)}>
      <KindIcon kind={content.kind} size={18} />
    </span>
  );
}

export interface CollectionBrowserViewProps {
  services: LibraryService | null;
  collections: readonly CollectionSummary[];
  facts: CollectionFacts;
  words: string;
  settings: CollectionBrowserSettings;
  now: Date;
  onOpen(collection: CollectionSummary): void;
  onTogglePin(id: string): void;
  onEdit(collection: CollectionSummary): void;
  onDelete(collection: CollectionSummary): void;
  onCreate(name: string): void;
  onNewCollection(): void;
}

export function CollectionBrowserView(props: CollectionBrowserViewProps) {
  const { services, collections, facts, words, settings, now } = props;
  const sorted = sortCollections(collections, settings.order, facts);
  const sections = collectionSections(sorted, words, settings.pinned);
  const shownIds = sections.flatMap((section) => section.collections.map((collection) => collection.id));
  const previews = useQuery({
    queryKey: ["item-previews", "collections", shownIds],
    queryFn: () => listCollectionPreviews(services!.items, shownIds, 4),
    enabled: services !== null && shownIds.length > 0,
  });
  const previewsOf = (id: string): LibraryItem[] => previews.data?.get(id) ?? [];

  if (collections.length === 0) {
    return (
      <Empty title="Nothing grouped yet." text="A collection keeps what belongs together in one place, like a trip, a project, or recipes to try." button="New collection" onClick={props.onNewCollection} />
    );
  }
  if (words.trim() && shownIds.length === 0) {
    const typed = words.trim();
    return <Empty title={`No collection called “${typed}”.`} text="Make it now, then add to it from any item." button={`Create “${typed}”`} onClick={() => props.onCreate(typed)} />;
  }

  const cell = (collection: CollectionSummary) => {
    const count = facts.counts[collection.id] ?? 0;
    const items = previewsOf(collection.id);
    const date = items[0] ? relativeDate(Date.parse(items[0].createdAt), now) : "";
    const menu = (
      <CollectionMenu
        collection={collection}
        itemCount={count}
        pinned={settings.pinned.includes(collection.id)}
        onTogglePin={() => props.onTogglePin(collection.id)}
        onEdit={() => props.onEdit(collection)}
        onDelete={() => props.onDelete(collection)}
      >
        <button type="button" aria-label={`${collection.name} options`} className="flex size-7 items-center justify-center rounded-full text-ink/65 opacity-0 hover:bg-ink/8 focus-visible:opacity-100 group-hover:opacity-100 group-focus-within:opacity-100">
          <Icon icon={icons.more} size={15} />
        </button>
      </CollectionMenu>
    );
    return { count, items, date, menu };
  };

  return (
    <div data-collection-browser data-layout={settings.layout} className="h-full overflow-y-auto px-7 pb-28">
      {sections.map((section, index) => (
        <section key={section.title ?? index} className="mb-8">
          {section.title ? <h2 className="mb-3 text-[12px] font-semibold uppercase tracking-[0.08em] text-ink/65">{section.title}</h2> : null}
          {settings.layout === "folders" ? (
            <div className="grid grid-cols-[repeat(auto-fill,minmax(196px,1fr))] gap-x-7 gap-y-9">
              {section.collections.map((collection) => {
                const { count, items, date, menu } = cell(collection);
                return <FolderCell key={collection.id} collection={collection} count={count} items={items} date={date} menu={menu} onOpen={() => props.onOpen(collection)} />;
              })}
            </div>
          ) : settings.layout === "rows" ? (
            <div className="flex flex-col">
              {section.collections.map((collection) => {
                const { count, items, date, menu } = cell(collection);
                return (
                  <div key={collection.id} data-collection-cell={collection.id} className="group grid h-11 grid-cols-[22px_minmax(0,1fr)_128px_64px_96px_28px] items-center gap-3 rounded-lg px-2 hover:bg-ink/4">
                    <FolderMark collectionId={collection.id} size="medium" />
                    <button type="button" className="truncate text-left text-[14px] font-medium text-ink" onClick={() => props.onOpen(collection)}>
                      {collection.name}
                    </button>
                    <span className="flex gap-1">
                      {items.slice(0, 4).map((item) => (
                        <span key={item.id} className="size-7 overflow-hidden rounded-md"><PreviewThumb item={item} /></span>
                      ))}
                    </span>
                    <span className="text-[12px] text-ink/65">{itemCountText(count)}</span>
                    <span className="text-[12px] text-ink/65">{date}</span>
                    {menu}
                  </div>
                );
              })}
            </div>
          ) : settings.layout === "tiles" ? (
            <div className="grid grid-cols-[repeat(auto-fill,minmax(140px,1fr))] gap-x-4 gap-y-6">
              {section.collections.map((collection) => {
                const { count, items, menu } = cell(collection);
                return (
                  <div key={collection.id} data-collection-cell={collection.id} className="group relative">
                    <button type="button" className="block w-full text-left" onClick={() => props.onOpen(collection)}>
                      <span className={cn("grid aspect-square w-full overflow-hidden rounded-2xl bg-ink/6", items.length > 1 && "grid-cols-2 grid-rows-2 gap-px")}>
                        {items.slice(0, 4).map((item) => <PreviewThumb key={item.id} item={item} />)}
                      </span>
                      <span className="mt-2 block truncate text-[13.5px] font-semibold text-ink">{collection.name}</span>
                      <span className="block text-[12px] text-ink/65">{itemCountText(count)}</span>
                    </button>
                    <span className="absolute right-1 top-1">{menu}</span>
                  </div>
                );
              })}
            </div>
          ) : (
            <div className="[column-width:15rem] [column-gap:2rem]">
              {section.collections.map((collection) => {
                const { count, items, menu } = cell(collection);
                return <IndexLine key={collection.id} collection={collection} count={count} items={items} menu={menu} onOpen={() => props.onOpen(collection)} />;
              })}
            </div>
          )}
        </section>
      ))}
    </div>
  );
}

export const INDEX_PREVIEW_OPEN_MS = 250;
export const INDEX_PREVIEW_CLOSE_MS = 60;

// Shown after the pointer rests `openDelay` ms; hidden `closeDelay` ms after it leaves, unless it
// comes back first.
function useHoverIntent(openDelay: number, closeDelay: number) {
  const [open, setOpen] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const schedule = (next: boolean, delay: number) => {
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setOpen(next), delay);
  };
  return { open, onPointerEnter: () => schedule(true, openDelay), onPointerLeave: () => schedule(false, closeDelay) };
}

export function IndexLine({ collection, count, items, menu, onOpen }: { collection: CollectionSummary; count: number; items: LibraryItem[]; menu: React.ReactNode; onOpen(): void }) {
  const hover = useHoverIntent(INDEX_PREVIEW_OPEN_MS, INDEX_PREVIEW_CLOSE_MS);
  const previews = items.slice(0, 3);
  return (
    <div
      data-collection-cell={collection.id}
      className="group relative flex break-inside-avoid items-center gap-2 py-1"
      onPointerEnter={hover.onPointerEnter}
      onPointerLeave={hover.onPointerLeave}
    >
      <FolderMark collectionId={collection.id} />
      <button type="button" className="min-w-0 flex-1 truncate text-left text-[13.5px] text-ink" onClick={onOpen}>
        {collection.name}
      </button>
      <span className="text-[12px] tabular-nums text-ink/65">{count}</span>
      {menu}
      {hover.open && previews.length > 0 ? (
        <div data-index-preview className="absolute left-full top-0 z-20 ml-2 flex gap-1.5 rounded-xl bg-canvas p-1.5 shadow-lg ring-1 ring-ink/10">
          {previews.map((item) => (
            <span key={item.id} className="size-16 overflow-hidden rounded-lg">
              <PreviewThumb item={item} />
            </span>
          ))}
        </div>
      ) : null}
    </div>
  );
}

function FolderCell({ collection, count, items, date, menu, onOpen }: { collection: CollectionSummary; count: number; items: LibraryItem[]; date: string; menu: React.ReactNode; onOpen(): void }) {
  const [open, setOpen] = useState(false);
  return (
    <div
      data-collection-cell={collection.id}
      className="group relative"
      onPointerEnter={() => setOpen(true)}
      onPointerLeave={() => setOpen(false)}
      onFocus={() => setOpen(true)}
      onBlur={() => setOpen(false)}
    >
      <button type="button" className="block w-full text-left" onClick={onOpen} aria-label={collection.name}>
        <FolderDrawing
          collectionId={collection.id}
          open={open}
          papers={items.slice(0, 3).map((item) => <PreviewThumb key={item.id} item={item} />)}
          label={<FolderMark collectionId={collection.id} size="large" className="drop-shadow" />}
        />
        <span className="mt-2.5 block truncate text-[14px] font-semibold text-ink">{collection.name}</span>
        <span className="block text-[12px] text-ink/65">
          {itemCountText(count)}
          {count > 0 && date ? ` · ${date}` : ""}
        </span>
      </button>
      <span className="absolute right-0 top-[calc(80%+8px)]">{menu}</span>
    </div>
  );
}

function Empty({ title, text, button, onClick }: { title: string; text: string; button: string; onClick(): void }) {
  return (
    <div className="flex h-full flex-col items-center justify-center gap-2 px-8 text-center">
      <Icon icon={icons.folders} size={28} className="text-ink/65" />
      <p className="text-[17px] font-semibold text-ink">{title}</p>
      <p className="max-w-sm text-[13.5px] text-ink/65">{text}</p>
      <button type="button" className="mt-2 h-9 rounded-full bg-ink px-4 text-[13px] font-semibold text-canvas" onClick={onClick}>
        {button}
      </button>
    </div>
  );
}
