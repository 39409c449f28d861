// The selection panel (two or more selected items) and the view panel (the current view or
// collection with its statistics).
import { useQuery } from "@tanstack/react-query";
import { useMemo } from "react";
import type { ItemKind } from "../../library/record/item-kinds";
import { useLibraryContext } from "../../library/library-context";
import { kindPill } from "../../library/search/filter-pills";
import { placeForView } from "../../library/search/library-query";
import { FolderMark } from "../collections/folder-mark";
import { formatByteSize } from "../kit/byte-size";
import { Icon, icons } from "../kit/icons";
import { collectionIdOfView, viewTitle } from "../layout/view-paths";
import { windowSelection } from "../views/selection-store";
import { InspectorFrame, InspectorSection } from "./inspector-frame";
import { KindsBar } from "./kinds-bar";
import { NoteField } from "./note-field";
import { activityText, countKinds, emptyViewLine, itemCountText, kindShares, viewFooter, viewIconName } from "./summary-rules";

const footerButton = "h-8 rounded-[8px] bg-ink/6 px-3 text-[12px] font-medium hover:bg-ink/10";

export function SelectionPanel({ ids, reducedMotion, onClose }: { ids: readonly string[]; reducedMotion: boolean; onClose(): void }) {
  const { search } = useLibraryContext();
  const chosen = useMemo(() => {
    const wanted = new Set(ids);
    return search.items.filter((item) => wanted.has(item.id));
  }, [ids, search.items]);
  const bytes = chosen.reduce((sum, item) => sum + (item.sizeBytes ?? 0), 0);
  const shares = kindShares(countKinds(chosen));
  return (
    <InspectorFrame
      label="Selection inspector"
      bar="Selection"
      onClose={onClose}
      footer={
        <button type="button" className={footerButton} onClick={() => windowSelection.clear()}>
          Clear selection
        </button>
      }
    >
      <div className="flex flex-col gap-1 px-4 pt-1 pb-3">
        <h2 className="text-[15px] font-semibold">{ids.length} items selected</h2>
        {bytes > 0 ? <p className="text-[12px] text-ink/65">{formatByteSize(bytes)}</p> : null}
      </div>
      <InspectorSection title="Kinds" detail={shares.length}>
        <KindsBar shares={shares} reducedMotion={reducedMotion} />
      </InspectorSection>
    </InspectorFrame>
  );
}

export interface ViewPanelProps {
  reducedMotion: boolean;
  onClose(): void;
  onNewItem(): void;
  now?: () => Date;
}

export function ViewPanel({ reducedMotion, onClose, onNewItem, now = () => new Date() }: ViewPanelProps) {
  const { library, view, search, editCollection } = useLibraryContext();
  const services = library.services;
  const collectionId = collectionIdOfView(view);
  const collection = collectionId ? library.collections.find((entry) => entry.id === collectionId) : undefined;
  const stats = useQuery({
    queryKey: ["item-overview", "view-stats", view],
    queryFn: () => services!.items.getViewStats(placeForView(view)),
    enabled: services !== null,
  });
  const figures = stats.data;
  const shares = figures ? kindShares(figures.kinds) : [];
  const picked = new Set(search.pills.filter((pill) => pill.narrowBy === "kind").map((pill) => (pill as { itemKind: string }).itemKind));
  const toggleKind = (kind: string) => {
    const pill = kindPill(kind as ItemKind);
    search.setPills(search.pills.some((entry) => entry.id === pill.id) ? search.pills.filter((entry) => entry.id !== pill.id) : [...search.pills, pill]);
  };
  const footer = viewFooter(view, collectionId !== null);
  const detail = figures ? [itemCountText(figures.count), figures.bytes > 0 ? formatByteSize(figures.bytes) : null].filter(Boolean).join(" · ") : "";

  return (
    <InspectorFrame
      label="Inspector"
      bar={collectionId ? "Collection" : "Overview"}
      onClose={onClose}
      footer={
        footer === "edit-collection" && collection ? (
          <button type="button" className={footerButton} onClick={() => editCollection(collection)}>
            Edit collection
          </button>
        ) : footer === "new-item" ? (
          <button type="button" className={footerButton} onClick={onNewItem}>
            New item
          </button>
        ) : undefined
      }
    >
      <div className="flex items-center gap-3 px-4 pt-1 pb-3">
        {collectionId ? (
          <FolderMark collectionId={collectionId} size={30} />
        ) : (
          <span data-view-tile={view} className="flex size-[30px] items-center justify-center rounded-[8px] bg-ink/8 text-ink/65">
            <Icon icon={icons[viewIconName(view) as keyof typeof icons]} size={16} />
          </span>
        )}
        <div className="min-w-0">
          <h2 className="truncate text-[15px] font-semibold">{viewTitle(view, library.collections)}</h2>
          <p className="text-[12px] text-ink/65">{detail}</p>
        </div>
      </div>
      {collection ? (
        <NoteField
          key={collection.id}
          title="Description"
          label="Description"
          placeholder="What is this collection for?"
          value={collection.description}
          onSave={(description) => library.saveCollection({ ...collection, description })}
        />
      ) : null}
      {figures && figures.count === 0 ? (
        <p className="border-t border-ink/8 px-4 py-4 text-[13px] text-ink/65">{emptyViewLine(view)}</p>
      ) : figures ? (
        <>
          <InspectorSection title="Kinds" detail={shares.length}>
            <KindsBar shares={shares} reducedMotion={reducedMotion} picked={picked} onPick={toggleKind} />
          </InspectorSection>
          <InspectorSection title="Organized">
            <dl className="grid grid-cols-[1fr_auto] gap-y-1 text-[12px]">
              <dt className="text-ink/65">Favourites</dt>
              <dd className="tabular-nums">{figures.favorites}</dd>
              {collectionId ? null : (
                <>
                  <dt className="text-ink/65">In no collection</dt>
                  <dd className="tabular-nums">{figures.unsorted}</dd>
                </>
              )}
              <dt className="text-ink/65">Tagged</dt>
              <dd className="tabular-nums">{figures.tagged}</dd>
            </dl>
          </InspectorSection>
          <InspectorSection title="Activity">
            <dl className="grid grid-cols-[1fr_auto] gap-y-1 text-[12px]">
              <dt className="text-ink/65">First saved</dt>
              <dd>{activityText(figures.firstSavedAt, now())}</dd>
              <dt className="text-ink/65">Last saved</dt>
              <dd>{activityText(figures.lastSavedAt, now())}</dd>
            </dl>
          </InspectorSection>
        </>
      ) : null}
    </InspectorFrame>
  );
}
