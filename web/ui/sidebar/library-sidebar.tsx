// The main window's navigation: the brand, the fixed views with their counts, the tags popover,
// the collections with pins and options, and in the footer the AI-key reminder, the update
// banner and the library menu.
import * as Popover from "@radix-ui/react-popover";
import { useMemo, useState, useSyncExternalStore, type ReactNode } from "react";
import { useNavigate } from "react-router";
import { useLibraryContext } from "../../library/library-context";
import { libraryFolderPath } from "../../library/native-command-bridge";
import { tagPill } from "../../library/search/filter-pills";
import { revealItemInDir } from "../../pages/shell";
import { showInFileManagerLabel } from "../../pages/services/desktop-wording";
import { CollectionMenu } from "../collections/collection-menu";
import { FolderMark } from "../collections/folder-mark";
import { cn } from "../kit/class-names";
import { Icon, icons } from "../kit/icons";
import { Sidebar, SidebarItem, SidebarSection, useSidebarState } from "../kit/sidebar";
import { AppTooltip } from "../kit/tooltip";
import { collectionIdOfView, pathOfView } from "../layout/view-paths";
import { collectionBrowserSetting, togglePinned } from "../views/collection-settings";
import { moreCollectionsText, shortenHome, sidebarCollections, syncLine, type SyncLineInput } from "./sidebar-rules";
import { TagsPopover } from "./tags-popover";
import { AiKeyReminder } from "./ai-key-reminder";
import { CollectionTooltip } from "./collection-tooltip";

const collectionSettings = collectionBrowserSetting();

function useCollectionSettings() {
  return useSyncExternalStore(
    (listener) => collectionSettings.subscribe(() => listener()),
    () => collectionSettings.read(),
    () => collectionSettings.read(),
  );
}

export interface LibrarySidebarProps {
  collapsed: boolean;
  // The settings window, at a section or at none.
  onOpenSettings(section?: string): void;
  sync?: SyncLineInput;
  // The update banner, once the updater gives one.
  updateBanner?: ReactNode;
}

const VIEW_ROWS = [
  { view: "all", label: "Library", icon: icons.grid, activeIcon: icons.gridFilled },
  { view: "inbox", label: "Inbox", icon: icons.inbox, activeIcon: icons.inboxTwoTone },
  { view: "favorites", label: "Favorites", icon: icons.star, activeIcon: icons.starFilled },
  { view: "x-bookmarks", label: "X bookmarks", icon: icons.bookmark, activeIcon: icons.bookmarkFilled },
] as const;

export function LibrarySidebar({ collapsed, onOpenSettings, sync = { state: "off", method: "icloud" }, updateBanner }: LibrarySidebarProps) {
  const { library, view, editCollection, search } = useLibraryContext();
  const navigate = useNavigate();
  const go = (name: string) => navigate(pathOfView(name));
  const overview = library.overview;
  const counts: Record<string, number> = {
    all: overview.total,
    inbox: overview.inbox,
    favorites: overview.favorites,
    "x-bookmarks": overview.xBookmarks,
  };
  const settings = useCollectionSettings();
  const activeId = collectionIdOfView(view);
  const { rows, hidden } = useMemo(
    () => sidebarCollections(library.collections, settings.pinned, overview.collectionActivity, activeId),
    [library.collections, settings.pinned, overview.collectionActivity, activeId],
  );

  const header = (
    <button type="button" aria-label="Quarn, go to Library" onClick={() => go("all")} className="flex h-12 items-center gap-2.5 px-4">
      <img src="/brand/quarn-app-icon.png" alt="" width={30} height={30} className="rounded-[8px]" />
      <span className={cn("text-[21px] font-semibold tracking-tight transition-opacity", collapsed && "opacity-0")}>quarn</span>
    </button>
  );

  return (
    <Sidebar
      collapsed={collapsed}
      aria-label="Main navigation"
      header={header}
      footer={
        <>
          <AiKeyReminder onOpen={() => onOpenSettings("ai")} />
          {updateBanner}
          <LibraryMenu sync={sync} onNavigate={go} onOpenSettings={() => onOpenSettings()} />
        </>
      }
    >
      <div className="flex flex-col gap-0.5 pt-1">
        {VIEW_ROWS.filter((row) => row.view !== "x-bookmarks" || overview.xBookmarks > 0).map((row) => (
          <SidebarItem
            key={row.view}
            label={row.label}
            count={counts[row.view]}
            active={view === row.view}
            visual={<Icon icon={view === row.view ? row.activeIcon : row.icon} size={17} />}
            onSelect={() => go(row.view)}
          />
        ))}
        <TagsPopover
          tags={overview.tags}
          onSelect={(name) => {
            go("all");
            search.setPills([tagPill(name)]);
          }}
          onCreate={(name) => void library.createTag(name)}
          onRename={(oldName, newName) => void library.renameTag(oldName, newName)}
          onRemove={(name) => void library.deleteTag(name)}
        >
          <div>
            <SidebarItem label="Tags" visual={<Icon icon={icons.tags} size={17} />} />
          </div>
        </TagsPopover>
      </div>
      <SidebarSection
        title="Collections"
        onTitleClick={() => go("collections")}
        action={
          <AppTooltip content="New collection">
            <button type="button" aria-label="New collection" onClick={() => editCollection("new")} className="rounded-md p-1 text-ink/65 hover:bg-ink/5 hover:text-ink">
              <Icon icon={icons.add} size={14} />
            </button>
          </AppTooltip>
        }
      >
        {rows.map((collection) => {
          const count = overview.collectionCounts[collection.id] ?? 0;
          const pinned = settings.pinned.includes(collection.id);
          return (
            <SidebarItem
              key={collection.id}
              label={collection.name}
              tooltip={<CollectionTooltip id={collection.id} name={collection.name} count={count} />}
              alwaysTooltip
              active={activeId === collection.id}
              visual={<FolderMark collectionId={collection.id} />}
              onSelect={() => go(`collection:${collection.id}`)}
              accessory={
                <CollectionMenu
                  collection={collection}
                  itemCount={count}
                  pinned={pinned}
                  onTogglePin={() => collectionSettings.write(togglePinned(collectionSettings.read(), collection.id))}
                  onEdit={() => editCollection(collection)}
                  onDelete={() => {
                    void library.deleteCollection(collection.id);
                    if (activeId === collection.id) go("all");
                  }}
                >
                  <button type="button" className="rounded-sm p-0.5 text-ink/65 hover:text-ink">
                    <Icon icon={icons.more} size={14} />
                  </button>
                </CollectionMenu>
              }
            />
          );
        })}
        {hidden.length > 0 ? (
          <SidebarItem
            label={moreCollectionsText(hidden).label}
            tooltip={`${moreCollectionsText(hidden).tooltip}\n${hidden.map((c) => c.name).join(", ")}`}
            alwaysTooltip
            visual={
              <span className="relative flex w-5">
                {hidden.slice(0, 3).map((c, index) => (
                  <FolderMark key={c.id} collectionId={c.id} className={cn(index > 0 && "-ml-3")} />
                ))}
              </span>
            }
            onSelect={() => go("collections")}
          />
        ) : null}
      </SidebarSection>
    </Sidebar>
  );
}

function homeOf(libraryFolder: string): string | null {
  // The library folder is "<home>/Quarn".
  return libraryFolder.endsWith("/Quarn") ? libraryFolder.slice(0, -"/Quarn".length) : null;
}

function LibraryMenu({ sync, onNavigate, onOpenSettings }: { sync: SyncLineInput; onNavigate(view: string): void; onOpenSettings(): void }) {
  const { collapsed } = useSidebarState();
  const [open, setOpen] = useState(false);
  let folder = "";
  try {
    folder = libraryFolderPath();
  } catch {
    folder = "";
  }
  const dot = sync.state === "failed" ? "Sync needs a look" : sync.state === "offline" ? "Offline" : null;
  const entry = (label: string, icon: Parameters<typeof Icon>[0]["icon"], run: () => void) => (
    <button
      type="button"
      onClick={() => {
        setOpen(false);
        run();
      }}
      className="flex h-8 w-full items-center gap-2 rounded-lg px-2.5 text-left text-[13px] hover:bg-ink/[0.06]"
    >
      <Icon icon={icon} size={15} className="text-ink/65" />
      {label}
    </button>
  );
  return (
    <div className="px-3 pb-3">
      <Popover.Root open={open} onOpenChange={setOpen}>
        <Popover.Trigger asChild>
          <button type="button" aria-label="Account, Your library" className="flex h-10 w-full items-center gap-2.5 rounded-lg px-2 hover:bg-ink/5">
            <span className="relative flex h-7 w-7 shrink-0 items-center justify-center rounded-lg bg-ink/8">
              <Icon icon={icons.book} size={15} />
              {dot ? <span title={dot} className="absolute -top-0.5 -right-0.5 h-2 w-2 rounded-full bg-destructive" /> : null}
            </span>
            <span className={cn("truncate text-[13px] font-medium transition-opacity", collapsed && "opacity-0")}>Your library</span>
          </button>
        </Popover.Trigger>
        <Popover.Portal>
          <Popover.Content side={collapsed ? "right" : "top"} align="start" sideOffset={8} className="z-50 w-[248px] rounded-xl border border-ink/10 bg-desktop-raised p-2 text-ink shadow-xl">
            <div className="px-2.5 py-2">
              <p className="truncate text-[12px] text-ink/65" data-library-folder>
                {shortenHome(folder, homeOf(folder))}
              </p>
              <p data-sync-line className={cn("mt-0.5 text-[12px]", sync.state === "failed" ? "text-destructive-text" : "text-ink/65")}>
                {syncLine(sync)}
              </p>
            </div>
            {entry(showInFileManagerLabel(), icons.folder, () => void revealItemInDir(folder).catch(() => undefined))}
            {entry("Import from X", icons.download, () => onNavigate("imports"))}
            {entry("Archive", icons.archive, () => onNavigate("archive"))}
            {entry("Trash", icons.trash, () => onNavigate("trash"))}
            {entry("Settings", icons.settings, onOpenSettings)}
          </Popover.Content>
        </Popover.Portal>
      </Popover.Root>
    </div>
  );
}
