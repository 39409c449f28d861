// The item panel: the header block, the organising sections and the footer toolbar of one item,
// with Info and Transcript tabs for audio.
import { useQuery } from "@tanstack/react-query";
import { decodeHTML } from "entities";
import { AnimatePresence, motion } from "motion/react";
import { useState } from "react";
import { placeMapLinks } from "../../library/display/places";
import type { ItemContentOf } from "../../library/record/item-content";
import type { ItemKind } from "../../library/record/item-kinds";
import type { LibraryItem } from "../../library/repositories/item-rows";
import { useLibraryContext } from "../../library/library-context";
import { defaultClipboardRoute } from "../actions/item-clipboard";
import { inWrittenOffset } from "../cards/card-formulas";
import { KindIcon, resolvedAddress } from "../cards/card-support";
import { itemPictureAddress } from "../cards/item-picture";
import { PlaceCategoryTile } from "../cards/place-category";
import { cn } from "../kit/class-names";
import { Spinner } from "../kit/spinner";
import { openInBrowser } from "../item-pages/media-bodies";
import { itemQueryKey } from "../item-pages/item-page";
import { CopyWithCredit } from "../item-pages/quote-page";
import { TranscriptPanel, type AudioItemPlayerState } from "../../transcription/transcript-panel";
import { useUiSound } from "../sounds/use-sound-patch";
import type { SuggestCollections } from "./collection-suggestions";
import { RecipeTimersSection } from "../../recipes/recipe-timers-section";
import { InspectorFrame, InspectorSection } from "./inspector-frame";
import { detailRows, headerLine, kindLabel } from "./inspector-rules";
import { ColoursSection, CollectionsSection, DetailsSection, TagsSection } from "./item-sections";
import { ItemFooter } from "./item-footer";
import { NoteField } from "./note-field";
import { seekSharedPlayer, useSharedPlayer } from "./shared-player";
import { SuggestionsSection } from "./suggestions-section";
import { TranscriptView } from "./transcript-view";
import "./inspector.css";

export const ITEM_MISSING = "This item couldn’t be found.";

export interface ItemPanelProps {
  itemId: string;
  aiOn: boolean;
  online: boolean;
  suggest: SuggestCollections | null;
  reducedMotion: boolean;
  onClose(): void;
  onLeave(): void;
}

function Preview({ item }: { item: LibraryItem }) {
  const address = resolvedAddress(item, itemPictureAddress(item));
  const [failed, setFailed] = useState(false);
  if (address && !failed)
    return <img src={address} alt="" referrerPolicy="no-referrer" onError={() => setFailed(true)} className="max-h-[156px] w-full rounded-[10px] object-cover" />;
  if (item.content.kind === "place") return <PlaceCategoryTile place={item.content.place} />;
  return (
    <div className="flex size-14 items-center justify-center rounded-[14px] bg-ink/8 text-ink/65" data-kind-tile={item.content.kind}>
      <KindIcon kind={item.content.kind as ItemKind} size={26} />
    </div>
  );
}

function Summary({ text, reducedMotion }: { text: string; reducedMotion: boolean }) {
  const [open, setOpen] = useState(false);
  const long = text.length > 220;
  return (
    <motion.section
      aria-label="AI summary"
      initial={reducedMotion ? false : { opacity: 0 }}
      animate={{ opacity: 1 }}
      transition={reducedMotion ? { duration: 0 } : { delay: 0.3, duration: 0.25 }}
      className="mx-4 mb-3 rounded-[10px] bg-tint-blue/8 p-3"
    >
      <header className="mb-1 flex items-baseline gap-1.5 text-[11px] font-semibold">
        <span>TL;DR</span>
        <span className="text-ink/65">AI summary</span>
      </header>
      <motion.p layout={!reducedMotion} transition={{ type: "spring", stiffness: 260, damping: 32 }} className={cn("text-[12px] leading-[1.5] text-ink/80", !open && "line-clamp-4")}>
        {text}
      </motion.p>
      {long ? (
        <button type="button" className="mt-1 text-[11px] font-medium text-tint-blue hover:underline" onClick={() => setOpen(!open)}>
          {open ? "Show less" : "Show more"}
        </button>
      ) : null}
    </motion.section>
  );
}

function KindExtras({ item }: { item: LibraryItem }) {
  const play = useUiSound();
  const route = defaultClipboardRoute();
  const content = item.content;
  if (content.kind === "event") {
    const starts = inWrittenOffset(content.event.startsAt);
    const ends = content.event.endsAt ? inWrittenOffset(content.event.endsAt) : null;
    return (
      <InspectorSection title="When">
        <dl className="grid grid-cols-[auto_1fr] gap-x-3 gap-y-1 text-[12px]">
          <dt className="text-ink/65">Date</dt>
          <dd className="text-right">{starts.format("ddd D MMM YYYY")}</dd>
          <dt className="text-ink/65">Starts</dt>
          <dd className="text-right">{starts.format("hh:mm A")}</dd>
          {ends ? (
            <>
              <dt className="text-ink/65">Ends</dt>
              <dd className="text-right">{ends.format("hh:mm A")}</dd>
            </>
          ) : null}
        </dl>
      </InspectorSection>
    );
  }
  if (content.kind === "place") {
    const place = content.place;
    const address = place.address || `${place.coordinates.latitude}, ${place.coordinates.longitude}`;
    const links = placeMapLinks(place);
    return (
      <>
        <InspectorSection title="Address">
          <p className="text-[12px] text-ink/80">{address}</p>
          <button type="button" className="self-start text-[12px] text-tint-blue hover:underline" onClick={() => void route.writeText(address).then(() => play("copied"))}>
            Copy address
          </button>
        </InspectorSection>
        <InspectorSection title="Open in">
          <div className="flex flex-wrap gap-1.5 text-[12px]">
            {(
              [
                ["Apple Maps", links.appleMaps],
                ["Google Maps", links.googleMaps],
                ["Waze", links.waze],
              ] as const
            ).map(([name, href]) => (
              <button key={name} type="button" className="rounded-full bg-ink/6 px-2.5 py-1 hover:bg-ink/10" onClick={() => openInBrowser(href)}>
                {name}
              </button>
            ))}
          </div>
        </InspectorSection>
      </>
    );
  }
  if (content.kind === "recipe") return <RecipeTimersSection item={item} recipe={content.recipe} />;
  if (content.kind === "quote")
    return (
      <div className="border-t border-ink/8 px-4 py-3">
        <CopyWithCredit quote={content.quote} />
      </div>
    );
  return null;
}

// The shared player as the transcript panel sees it: this item's position while its page lends it.
function useItemPlayer(itemId: string, durationSeconds: number): AudioItemPlayerState {
  const shared = useSharedPlayer();
  const own = shared.itemId === itemId;
  return {
    currentTime: own ? shared.time : 0,
    playing: own && shared.started,
    durationSeconds,
    seek: (fraction) => seekSharedPlayer(itemId, fraction * durationSeconds),
  };
}

function AudioTranscript({ item, audio }: { item: LibraryItem; audio: ItemContentOf<"audio"> }) {
  const play = useUiSound();
  const player = useItemPlayer(item.id, audio.durationSeconds);
  return (
    <TranscriptPanel
      item={item}
      audio={audio}
      player={player}
      View={TranscriptView}
      copyText={(text) => defaultClipboardRoute().writeText(text).then(() => play("copied"))}
    />
  );
}

function ItemInfo(props: ItemPanelProps & { item: LibraryItem }) {
  const { library } = useLibraryContext();
  const { item, reducedMotion } = props;
  const route = defaultClipboardRoute();
  const palette = item.appearance.palette ?? [];
  return (
    <div className="flex flex-col pb-2">
      <div className="flex flex-col gap-2 px-4 pt-1 pb-3">
        <Preview item={item} />
        <h2 className="line-clamp-3 text-[15px] leading-[1.3] font-semibold">{decodeHTML(item.title)}</h2>
        <p className="flex items-center gap-1.5 truncate text-[12px] text-ink/65">
          <KindIcon kind={item.content.kind as ItemKind} size={12} className="shrink-0" />
          <span className="truncate">{headerLine(item)}</span>
        </p>
      </div>
      {item.summary ? <Summary text={item.summary} reducedMotion={reducedMotion} /> : null}
      <KindExtras item={item} />
      <NoteField key={item.id} value={item.note} onSave={(note) => library.updateItem({ id: item.id, fields: { note } })} />
      <CollectionsSection item={item} />
      <SuggestionsSection item={item} aiOn={props.aiOn} online={props.online} suggest={props.suggest} reducedMotion={reducedMotion} />
      <TagsSection item={item} reducedMotion={reducedMotion} />
      {palette.length > 0 ? <ColoursSection palette={palette} writeText={(text) => route.writeText(text)} /> : null}
      <DetailsSection rows={detailRows(item)} />
    </div>
  );
}

export function ItemPanel(props: ItemPanelProps) {
  const { library } = useLibraryContext();
  const services = library.services;
  const [tab, setTab] = useState<"info" | "transcript">("info");
  const stored = useQuery({
    queryKey: itemQueryKey(props.itemId),
    queryFn: async () => (await services!.items.getItem(props.itemId)) ?? null,
    enabled: services !== null,
  });
  const item = stored.data ?? null;
  const audio = item?.content.kind === "audio" ? item.content : null;
  const shownTab = audio ? tab : "info";
  const slide = props.reducedMotion ? { duration: 0 } : { duration: 0.18 };

  const bar = audio ? (
    <div role="toolbar" aria-label="Item inspector" className="flex items-center gap-1">
      {(["info", "transcript"] as const).map((choice) => (
        <button
          key={choice}
          type="button"
          aria-pressed={tab === choice}
          onClick={() => setTab(choice)}
          className={cn("h-6 rounded-[6px] px-2 text-[12px] font-medium", tab === choice ? "bg-ink/10 text-ink" : "text-ink/65 hover:text-ink")}
        >
          {choice === "info" ? "Info" : "Transcript"}
        </button>
      ))}
    </div>
  ) : item ? (
    kindLabel(item)
  ) : null;

  let body;
  if (stored.isPending && services !== null) body = <div className="flex justify-center py-10"><Spinner label="Loading the item" /></div>;
  else if (!item) body = <p className="px-4 py-10 text-center text-[13px] text-ink/65">{ITEM_MISSING}</p>;
  else
    body = (
      <AnimatePresence mode="wait" initial={false}>
        <motion.div
          key={shownTab}
          initial={{ x: shownTab === "transcript" ? 24 : -24, opacity: 0 }}
          animate={{ x: 0, opacity: 1 }}
          exit={{ x: shownTab === "transcript" ? -24 : 24, opacity: 0 }}
          transition={slide}
        >
          {shownTab === "transcript" && audio ? (
            <AudioTranscript item={item} audio={audio} />
          ) : (
            <ItemInfo {...props} item={item} />
          )}
        </motion.div>
      </AnimatePresence>
    );

  return (
    <InspectorFrame label="Item inspector" bar={bar} onClose={props.onClose} footer={item ? <ItemFooter item={item} onLeave={props.onLeave} /> : undefined}>
      {body}
    </InspectorFrame>
  );
}
