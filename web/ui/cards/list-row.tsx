// An item's row in the list layout: thumbnail, title and source line, kind, saved date, badges.
import dayjs from "dayjs";
import { memo, type MouseEvent } from "react";
import type { LibraryItem } from "../../library/repositories/item-repository";
import { cn } from "../kit/class-names";
import { Icon, icons } from "../kit/icons";
import { RoundCheckbox } from "../kit/round-checkbox";
import { SiteIcon } from "../site-icons";
import { decodedText, KindIcon, RemotePicture, resolvedAddress, usePictureFailure } from "./card-support";
import type { CardState, ItemCardHandlers } from "./item-card";
import { itemKindLabel, itemPictureAddress, itemSourceLine, itemSourceLink } from "./item-picture";

export const ListRow = memo(function ListRow({
  item,
  inspected,
  selected,
  selecting,
  onPress,
  onOpen,
  onContextMenu,
  onToggleSelect,
}: { item: LibraryItem } & CardState & ItemCardHandlers) {
  const picture = resolvedAddress(item, itemPictureAddress(item));
  const [failed, fail] = usePictureFailure(picture);
  const title = decodedText(item.title);
  const book = item.content.kind === "book";
  return (
    <div
      data-item-card={item.id}
      data-kind={item.content.kind}
      className={cn("group relative grid h-[81px] grid-cols-[64px_minmax(0,1fr)_76px_90px_108px] items-center gap-3 rounded-xl px-2", (selected || inspected) && "bg-selection/60")}
    >
      <span className="flex size-16 items-center justify-center overflow-hidden rounded-lg bg-ink/6 text-ink/65">
        {picture && !failed ? (
          <RemotePicture src={picture} onError={fail} className={cn("h-full w-full", book ? "object-contain" : "object-cover")} />
        ) : item.content.kind === "link" ? (
          <SiteIcon url={itemSourceLink(item) ?? item.content.url} className="size-7" />
        ) : (
          <KindIcon kind={item.content.kind} size={22} />
        )}
      </span>
      <span className="min-w-0">
        <span className="block truncate text-[14px] font-semibold text-ink">{title}</span>
        <span className="block truncate text-[12px] text-ink/65">{itemSourceLine(item)}</span>
      </span>
      <span className="truncate text-[12px] text-ink/65">{itemKindLabel(item)}</span>
      <span className="text-[12px] text-ink/65">{dayjs(item.createdAt).format("MMM D")}</span>
      <span className="relative z-10 flex items-center justify-end gap-2">
        {item.indexState === "waiting" || item.indexState === "indexing" ? (
          <span role="img" aria-label={item.indexState === "waiting" ? "Waiting to be indexed" : "Indexing…"} className="size-2.5 rounded-full bg-summary-blue" />
        ) : null}
        {item.favorite ? <Icon icon={icons.starFilled} size={14} className="text-favorite" title="Favorite" /> : null}
        {selecting ? <RoundCheckbox size="sm" checked={selected} label={`Select ${title}`} onCheckedChange={() => onToggleSelect?.(item.id)} /> : null}
      </span>
      <button
        type="button"
        data-library-item-id={item.id}
        aria-label={title}
        className="absolute inset-0 z-0 rounded-xl outline-none focus-visible:ring-2 focus-visible:ring-ring"
        onClick={(event: MouseEvent) => onPress(item.id, event)}
        onDoubleClick={() => onOpen(item.id)}
        onKeyDown={(event) => {
          if (event.key === "Enter") {
            event.preventDefault();
            onOpen(item.id);
          }
        }}
        onContextMenu={onContextMenu ? (event) => onContextMenu(item.id, event) : undefined}
      />
    </div>
  );
});
