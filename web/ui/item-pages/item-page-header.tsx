// The item page's header, 48 points high in three columns: back with the view title, previous
// and next; the item's mark, title and search readiness; the source button and the position.
import type { ReactNode } from "react";
import type { LibraryItem } from "../../library/repositories/item-rows";
import { KindIcon, decodedText } from "../cards/card-support";
import { cn } from "../kit/class-names";
import { Icon, icons } from "../kit/icons";
import { AppTooltip } from "../kit/tooltip";
import { SiteIcon } from "../site-icons";
import type { ListPosition } from "./item-page-rules";
import { sourceButtonOf } from "./item-page-rules";
import { SourceLink } from "./source-link";

export const ITEM_PAGE_HEADER_HEIGHT = 48;

export interface ItemPageHeaderProps {
  item: LibraryItem | null;
  viewTitle: string;
  position: ListPosition | null;
  readiness: ReactNode;
  onBack(): void;
  onPrevious(): void;
  onNext(): void;
}

function StepButton({ label, tooltip, icon, disabled, onClick }: { label: string; tooltip: string; icon: typeof icons.chevronLeft; disabled: boolean; onClick(): void }) {
  return (
    <AppTooltip content={tooltip} side="bottom" openOnFocus={false}>
      <button
        type="button"
        aria-label={label}
        disabled={disabled}
        onClick={onClick}
        className="flex size-8 items-center justify-center rounded-lg text-ink/70 hover:bg-ink/6 hover:text-ink disabled:pointer-events-none disabled:opacity-30"
      >
        <Icon icon={icon} size={17} />
      </button>
    </AppTooltip>
  );
}

export function ItemPageHeader({ item, viewTitle, position, readiness, onBack, onPrevious, onNext }: ItemPageHeaderProps) {
  const source = item ? sourceButtonOf(item) : null;
  return (
    <header data-item-page-header className="grid shrink-0 grid-cols-[1fr_auto_1fr] items-center gap-3 border-b border-ink/8 px-3" style={{ height: ITEM_PAGE_HEADER_HEIGHT }}>
      <div className="flex min-w-0 items-center gap-1">
        <button
          type="button"
          data-item-page-back
          onClick={onBack}
          className="flex max-w-[160px] items-center gap-1 rounded-lg px-2 py-1.5 text-[13px] font-medium text-ink/75 hover:bg-ink/6 hover:text-ink"
        >
          <Icon icon={icons.chevronLeft} size={16} />
          <span className="truncate">{viewTitle}</span>
        </button>
        <span aria-hidden className="mx-1 h-5 w-px bg-ink/12" />
        <StepButton label="Previous item" tooltip="←" icon={icons.chevronLeft} disabled={!position?.previous} onClick={onPrevious} />
        <StepButton label="Next item" tooltip="→" icon={icons.chevronRight} disabled={!position?.next} onClick={onNext} />
      </div>
      <div className="flex min-w-0 items-center justify-center gap-2" style={{ maxWidth: "min(520px, 50vw)" }}>
        {item ? (
          <>
            {source ? (
              <SiteIcon url={source.href} className="size-4 shrink-0" />
            ) : (
              <span data-kind-badge className={cn("flex size-5 shrink-0 items-center justify-center rounded-md bg-ink/8 text-ink/70")}>
                <KindIcon kind={item.content.kind} size={12} />
              </span>
            )}
            {item.content.kind !== "note" ? <h1 className="truncate text-[14px] font-semibold text-ink">{decodedText(item.title)}</h1> : null}
            {readiness}
          </>
        ) : null}
      </div>
      <div className="flex min-w-0 items-center justify-end gap-3">
        {source ? <SourceLink source={source} /> : null}
        {position ? (
          <span data-item-position className="shrink-0 text-[12px] text-ink/65 tabular-nums">
            {position.index} / {position.total}
          </span>
        ) : null}
      </div>
    </header>
  );
}
