// The event pass with its detail, the map page of a place, and the stage that draws a
// repository's or a post's card at 500 points, scaled down to fit, with its source button.
import { useLayoutEffect, useRef, useState } from "react";
import type { ItemContentOf } from "../../library/record/item-record";
import type { LibraryItem } from "../../library/repositories/item-rows";
import { placeMapLinks, placeName, placeGroup, coordinateLabel } from "../../library/display/places";
import { reminderTimeText } from "../cards/card-formulas";
import { RemotePicture, resolvedAddress } from "../cards/card-support";
import { CardContent } from "../cards/item-card";
import { EventPass } from "../cards/pass-cards";
import { cn } from "../kit/class-names";
import { Icon, icons } from "../kit/icons";
import { AppTooltip } from "../kit/tooltip";
import { defaultClipboardRoute } from "../actions/item-clipboard";
import { useUiSound } from "../sounds/use-sound-patch";
import { PLACE_GROUP_TINTS, PlaceCategoryIcon } from "../cards/place-category";
import { GridBackdrop } from "./grid-backdrop";
import { openInBrowser } from "./media-bodies";
import { STAGE_CARD_WIDTH, stageScale, type SourceButton } from "./item-page-rules";
import { SourceLink } from "./source-link";

const chip = "inline-flex items-center gap-1.5 rounded-full border border-ink/10 bg-ink/5 px-3 py-1.5 text-[12px] text-ink/80 hover:bg-ink/10";

export function EventBody({ item, content, now }: { item: LibraryItem; content: ItemContentOf<"event">; now: Date }) {
  const event = content.event;
  const play = useUiSound();
  const links = placeMapLinks({ name: event.venue.name, address: event.venue.address });
  const reminder = item.reminder && !item.reminder.notifiedAt ? reminderTimeText(item.reminder.at, now) : null;
  return (
    <GridBackdrop className="absolute inset-0 overflow-y-auto">
      <div className="mx-auto flex w-full max-w-[380px] flex-col gap-5 px-4 py-10">
        <EventPass item={item} content={content} now={now} />
        <div data-event-detail className="flex flex-col gap-3">
          <div className="select-text">
            <p className="text-[14px] font-semibold text-ink">{event.venue.name}</p>
            {event.venue.address ? <p className="text-[13px] text-ink/65">{event.venue.address}</p> : null}
          </div>
          <div className="flex flex-wrap gap-2">
            <button
              type="button"
              className={chip}
              onClick={() => {
                void defaultClipboardRoute()
                  .writeText(event.venue.address || event.venue.name)
                  .then(() => play("copied"), () => undefined);
              }}
            >
              <Icon icon={icons.copy} size={13} />
              Copy address
            </button>
            <button type="button" className={chip} onClick={() => openInBrowser(links.appleMaps)}>Open in Maps</button>
            <button type="button" className={chip} onClick={() => openInBrowser(links.googleMaps)}>Open in Google Maps</button>
            <button type="button" className={chip} onClick={() => openInBrowser(links.waze)}>Open in Waze</button>
          </div>
          {reminder ? (
            <AppTooltip content={`Quarn reminds you ${reminder}`}>
              <span data-event-reminder className={cn(chip, "self-start")}>
                <Icon icon={icons.bell} size={13} />
                {reminder}
              </span>
            </AppTooltip>
          ) : null}
        </div>
      </div>
    </GridBackdrop>
  );
}


export function MapPage({ item, content, dark }: { item: LibraryItem; content: ItemContentOf<"place">; dark: boolean }) {
  const place = content.place;
  const map = resolvedAddress(item, dark ? place.map?.dark : place.map?.light);
  const [failed, setFailed] = useState(false);
  const tint = PLACE_GROUP_TINTS[placeGroup(place)];
  return (
    <div data-map-page className="absolute inset-0 overflow-hidden">
      {map && !failed ? (
        <RemotePicture src={map} onError={() => setFailed(true)} className="absolute inset-0 size-full object-cover" eager />
      ) : (
        <GridBackdrop className="absolute inset-0">
          <span className="absolute top-4 left-4 font-code text-[12px] text-ink/65">
            {coordinateLabel(place.coordinates.latitude, "latitude")} {coordinateLabel(place.coordinates.longitude, "longitude")}
          </span>
        </GridBackdrop>
      )}
      <div className="absolute top-1/2 left-1/2 flex -translate-x-1/2 -translate-y-full flex-col items-center">
        <span className="max-w-[180px] truncate rounded-full bg-canvas/95 px-3 py-1 text-[13px] font-semibold text-ink shadow-md">{placeName(place)}</span>
        <span className={cn("mt-1 flex size-9 items-center justify-center rounded-full text-[#fff] shadow-lg ring-2 ring-[#fff]", tint)}>
          <PlaceCategoryIcon place={place} size={18} />
        </span>
      </div>
    </div>
  );
}

export function StageBody({ item, source, dark, now }: { item: LibraryItem; source: SourceButton | null; dark: boolean; now: Date }) {
  const frame = useRef<HTMLDivElement>(null);
  const card = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLDivElement>(null);
  const [scale, setScale] = useState(1);
  useLayoutEffect(() => {
    // The room is the column's width and the page body's height, not the stage's own size.
    const column = frame.current?.parentElement ?? null;
    const body = frame.current?.closest("[data-item-page-body]") ?? null;
    const measure = () => {
      if (!column || !body || !card.current) return;
      setScale(stageScale(column.clientWidth, body.clientHeight, card.current.offsetHeight, button.current?.offsetHeight ?? 0));
    };
    measure();
    const observer = new ResizeObserver(measure);
    if (column) observer.observe(column);
    if (body) observer.observe(body);
    if (card.current) observer.observe(card.current);
    return () => observer.disconnect();
  }, []);
  const height = card.current ? card.current.offsetHeight * scale : undefined;
  return (
    <div ref={frame} data-stage className="flex flex-col items-center justify-center gap-5">
      <div style={{ width: STAGE_CARD_WIDTH * scale, height }}>
        <div ref={card} style={{ width: STAGE_CARD_WIDTH, transform: `scale(${scale})`, transformOrigin: "top left" }}>
          <CardContent item={item} hovered={false} environment={{ now, aiOn: false, dark }} />
        </div>
      </div>
      <div ref={button}>{source ? <SourceLink source={source} /> : null}</div>
    </div>
  );
}
