// The item panel's footer toolbar: copy the asset or the link, open the source, share a quote, then favourite,
// archive or restore, and trash or delete forever (both asked first).
import { useRef, useState } from "react";
import type { LibraryItem } from "../../library/repositories/item-rows";
import { useLibraryContext } from "../../library/library-context";
import { itemFileOf } from "../actions/item-action-rules";
import { copyItemFile, defaultClipboardRoute, FILE_UNAVAILABLE_MESSAGE } from "../actions/item-clipboard";
import { canShareQuotes, shareQuote } from "../actions/quote-share";
import { itemSourceLink } from "../cards/item-picture";
import { ConfirmSheet } from "../kit/confirm-sheet";
import { Icon, icons, type IconData } from "../kit/icons";
import { AppTooltip } from "../kit/tooltip";
import { openInBrowser } from "../item-pages/media-bodies";
import { useUiSound } from "../sounds/use-sound-patch";
import { itemAsset, sourceHost } from "./inspector-rules";

const COPIED_SHOWN_MS = 1_800;

function ToolButton({ label, icon, onClick, active = false }: { label: string; icon: IconData; onClick(): void; active?: boolean }) {
  return (
    <AppTooltip content={label} openOnFocus={false}>
      <button
        type="button"
        aria-label={label}
        aria-pressed={active || undefined}
        onClick={onClick}
        className="inline-flex size-8 items-center justify-center rounded-[8px] text-ink/65 outline-none hover:bg-ink/8 hover:text-ink focus-visible:ring-2 focus-visible:ring-tint-blue"
      >
        <Icon icon={icon} size={16} />
      </button>
    </AppTooltip>
  );
}

function useFlag(): [boolean, () => void] {
  const [on, setOn] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  return [
    on,
    () => {
      setOn(true);
      clearTimeout(timer.current);
      timer.current = setTimeout(() => setOn(false), COPIED_SHOWN_MS);
    },
  ];
}

export function ItemFooter({ item, onLeave }: { item: LibraryItem; onLeave(): void }) {
  const { library } = useLibraryContext();
  const play = useUiSound();
  const [assetCopied, flagAsset] = useFlag();
  const [linkCopied, flagLink] = useFlag();
  const [confirming, setConfirming] = useState<null | "trash" | "delete">(null);
  const asset = itemAsset(item);
  const file = itemFileOf(item.content);
  const link = itemSourceLink(item);
  const host = link ? sourceHost(item) : undefined;
  const route = defaultClipboardRoute();

  const copyAsset = () => {
    const kind = asset?.kind ?? "file";
    const fail = (error?: unknown) => {
      const unavailable = error instanceof Error && error.message === FILE_UNAVAILABLE_MESSAGE;
      library.reportError(unavailable ? FILE_UNAVAILABLE_MESSAGE : `Quarn couldn’t copy the ${kind.toLowerCase()}. Try again when it is available.`, `Couldn’t copy ${kind.toLowerCase()}`);
    };
    if (!file) return fail();
    copyItemFile(item, file, route).then(
      () => {
        play("copied");
        flagAsset();
      },
      fail,
    );
  };
  const copyLink = () => {
    if (!link) return;
    route.writeText(link).then(
      () => {
        play("copied");
        flagLink();
      },
      () => library.reportError("Quarn couldn’t copy the link. Try again when it is available.", "Couldn’t copy link"),
    );
  };
  const changeStatus = async (status: "active" | "archived" | "trash") => {
    if (await library.setStatus([item.id], status)) onLeave();
  };

  return (
    <>
      {asset ? <ToolButton label={assetCopied ? `${capital(asset.kind)} copied` : `Copy ${asset.kind}`} icon={assetCopied ? icons.check : icons.copy} onClick={copyAsset} /> : null}
      {link && !asset ? <ToolButton label={linkCopied ? "Link copied" : "Copy link"} icon={linkCopied ? icons.check : icons.link} onClick={copyLink} /> : null}
      {link && host ? <ToolButton label={`Open ${host}`} icon={icons.externalLink} onClick={() => openInBrowser(link)} /> : null}
      {item.content.kind === "quote" && canShareQuotes() ? <ToolButton label="Share" icon={icons.share} onClick={() => shareQuote(item)} /> : null}
      <div className="flex-1" />
      <ToolButton label={item.favorite ? "Remove from favourites" : "Favourite"} icon={item.favorite ? icons.starFilled : icons.star} active={item.favorite} onClick={() => void library.toggleFavorite(item)} />
      {item.status === "active" ? <ToolButton label="Archive" icon={icons.archive} onClick={() => void changeStatus("archived")} /> : null}
      {item.status === "archived" ? <ToolButton label="Unarchive" icon={icons.archive} onClick={() => void changeStatus("active")} /> : null}
      {item.status === "trash" ? <ToolButton label="Restore" icon={icons.restore} onClick={() => void changeStatus("active")} /> : null}
      {item.status === "trash" ? (
        <ToolButton label="Delete forever" icon={icons.trash} onClick={() => setConfirming("delete")} />
      ) : (
        <ToolButton label="Move to Trash" icon={icons.trash} onClick={() => setConfirming("trash")} />
      )}
      <ConfirmSheet
        open={confirming === "trash"}
        onOpenChange={(open) => !open && setConfirming(null)}
        title="Move this item to Trash?"
        description="You can restore it from Trash later."
        confirmLabel="Move to Trash"
        onConfirm={() => {
          setConfirming(null);
          void changeStatus("trash");
        }}
      />
      <ConfirmSheet
        open={confirming === "delete"}
        onOpenChange={(open) => !open && setConfirming(null)}
        title="Delete this item forever?"
        description="This permanently removes this item and any uploaded files. You can’t undo it."
        confirmLabel="Delete forever"
        onConfirm={() => {
          setConfirming(null);
          void library.deletePermanently([item.id]).then((done) => done && onLeave());
        }}
      />
    </>
  );
}

function capital(text: string): string {
  return text.charAt(0).toUpperCase() + text.slice(1);
}
