// The storage section: the library's size, a bar of what holds it, one row per kind and the trash.
// The usage comes from SQL aggregates of the settings page's own library, never from item loads.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { invoke } from "../../../pages/shell";
import { showInFileManagerLabel } from "../../../pages/services/desktop-wording";
import { revealInFileManager } from "../../../pages/services/external-opener";
import type { StorageUsage } from "../../../library/search/library-counts";
import { AppIcon, AppSmallButton, cn, formatByteSize, icons, type IconName, SettingsRow, SettingsSection } from "../../kit";
import type { SettingsSectionView } from "../section-registry";
import { useSettingsPage } from "../settings-page-context";
import {
  OTHER_SEGMENT,
  OTHER_TINT,
  saveCountText,
  savesCount,
  storageKindLabel,
  storageKindTint,
  storageSegments,
  storageShare,
  storageTotals,
} from "./storage-usage-rules";

export const STORAGE_USAGE_QUERY_KEY = ["settings", "storage-usage"] as const;
export const LIBRARY_FOLDER_SIZE_QUERY_KEY = ["settings", "library-folder-size"] as const;

const KIND_ICONS: Record<string, IconName> = {
  image: "picture",
  article: "fileText",
  link: "link",
  video: "video",
  post: "message",
  spotify: "music",
  audio: "microphone",
  book: "book",
  product: "tag",
  recipe: "recipe",
  event: "event",
  place: "mapPin",
  quote: "quoteFilled",
  note: "note",
  list: "checklist",
  code: "code",
  github: "code",
  document: "file",
  "x-bookmarks": "brandX",
};

function KindTile({ tint, icon }: { tint: string; icon: IconName }) {
  return (
    <span aria-hidden className={cn("inline-flex size-[22px] items-center justify-center rounded-[6px] text-content-light", tint)}>
      <AppIcon icon={icons[icon]} size={14} strokeWidth={2} />
    </span>
  );
}

export function StorageSection() {
  const { openLibrary, libraryFolderPath } = useSettingsPage();
  const usage = useQuery({
    queryKey: STORAGE_USAGE_QUERY_KEY,
    queryFn: async (): Promise<StorageUsage> => (await openLibrary()).items.getStorageUsage(),
    networkMode: "always",
  });
  const folderSize = useQuery({
    queryKey: LIBRARY_FOLDER_SIZE_QUERY_KEY,
    queryFn: () => invoke<number>("library_folder_size"),
    networkMode: "always",
  });
  const [pointed, setPointed] = useState<string | null>(null);

  if (!usage.data) {
    return (
      <p role="status" className="px-1 text-[13px] text-ink/65">
        {usage.isError ? "Quarn couldn’t read the library." : "Counting…"}
      </p>
    );
  }
  const data = usage.data;
  const knownSize = typeof folderSize.data === "number" ? folderSize.data : null;
  const totals = storageTotals(data, knownSize);
  const segments = storageSegments(data, totals);
  const reveal = () => {
    if (libraryFolderPath) revealInFileManager(libraryFolderPath).catch((error: unknown) => console.error("❌ The library folder couldn't be shown.", error));
  };

  return (
    <>
      <div className="flex items-end justify-between gap-4 px-1">
        <div className="flex min-w-0 flex-col gap-1">
          <div data-storage-total="" className="text-[30px] leading-none font-semibold tabular-nums">
            {knownSize === null ? "—" : formatByteSize(totals.libraryTotal)}
          </div>
          <div className="truncate text-[12.5px] text-ink/65">
            {saveCountText(savesCount(data))} in {libraryFolderPath ?? ""}
          </div>
        </div>
        <AppSmallButton onClick={reveal} disabled={!libraryFolderPath}>
          {showInFileManagerLabel()}
        </AppSmallButton>
      </div>
      {segments.length > 0 ? (
        <div aria-hidden data-storage-bar="" className="flex h-3 gap-[2px] overflow-hidden rounded-full">
          {segments.map((segment) => (
            <span
              key={segment.key}
              data-segment={segment.key}
              className={cn("h-full transition-opacity", segment.tint)}
              style={{ flexGrow: segment.bytes, flexBasis: 0, minWidth: 3, opacity: pointed !== null && pointed !== segment.key ? 0.25 : 1 }}
            />
          ))}
        </div>
      ) : null}
      <div onPointerLeave={() => setPointed(null)}>
        <SettingsSection title="What it holds">
          {data.kinds.length === 0 ? (
            <SettingsRow title="Nothing saved yet. Everything you save is kept here as ordinary files." />
          ) : null}
          {data.kinds.map((kind) => (
            <div key={kind.kind} data-storage-kind={kind.kind} onPointerEnter={() => setPointed(kind.kind)}>
              <SettingsRow
                visual={<KindTile tint={storageKindTint(kind.kind)} icon={KIND_ICONS[kind.kind] ?? "file"} />}
                title={storageKindLabel(kind.kind)}
                detail={
                  <span className="flex items-center gap-2">
                    <span>{saveCountText(kind.count)}</span>
                    <span className="h-1 min-w-0 flex-1 overflow-hidden rounded-full bg-ink/8">
                      <span
                        className={cn("block h-full rounded-full", storageKindTint(kind.kind))}
                        style={{ width: `${storageShare(kind.bytes, totals.libraryTotal)}%` }}
                      />
                    </span>
                  </span>
                }
                control={<span className="tabular-nums">{formatByteSize(kind.bytes)}</span>}
              />
            </div>
          ))}
          {data.kinds.length > 0 && totals.other > 0 ? (
            <div data-storage-kind={OTHER_SEGMENT} onPointerEnter={() => setPointed(OTHER_SEGMENT)}>
              <SettingsRow
                visual={<KindTile tint={OTHER_TINT} icon="sparkles" />}
                title="Thumbnails and search"
                detail="Previews and index"
                control={<span className="tabular-nums">{formatByteSize(totals.other)}</span>}
              />
            </div>
          ) : null}
        </SettingsSection>
      </div>
      <SettingsSection>
        <SettingsRow
          visual={<KindTile tint="bg-tint-gray" icon="trash" />}
          title="Trash"
          control={data.trash.count === 0 ? "Empty" : `${saveCountText(data.trash.count)} · ${formatByteSize(data.trash.bytes)}`}
        />
      </SettingsSection>
    </>
  );
}

export const settingsSection: SettingsSectionView = { id: "storage", Component: StorageSection };
