// An item's card in the grid: its content by kind under one invisible button that carries the
// item id and title, with the frame's states and badges.
import { memo, useState, type KeyboardEvent, type MouseEvent } from "react";
import type { LibraryItem } from "../../library/repositories/item-repository";
import { cn } from "../kit/class-names";
import { Icon, icons } from "../kit/icons";
import { RoundCheckbox } from "../kit/round-checkbox";
import { reminderTimeText } from "./card-formulas";
import { decodedText } from "./card-support";
import { BookCard, ImageCard, LinkCard, OnlineVideoCard, PostCard, ProductCard, SpotifyCard, postCardLabel } from "./media-cards";
import { RecipeCard } from "../../recipes/recipe-card";
import { DocumentCard, EventPass, GitHubCard, githubCardLabel, PlaceCard } from "./pass-cards";
import { AudioCard, VideoFileCard } from "./player-cards";
import { QuoteCard } from "./quote-card";
import { ArticleCard, CodeCard, codeCardLabel, ListCard, NoteCard } from "./text-cards";
import { itemSourceLink } from "./item-picture";

export interface CardState {
  inspected: boolean;
  selected: boolean;
  dimmed: boolean;
  selecting: boolean;
}

export interface CardEnvironment {
  now: Date;
  aiOn: boolean;
  dark: boolean;
  transcribingIds?: ReadonlySet<string>;
}

export interface ItemCardHandlers {
  onPress(id: string, event: MouseEvent): void;
  onOpen(id: string): void;
  onContextMenu?(id: string, event: MouseEvent): void;
  onToggleSelect?(id: string): void;
}

export function CardContent({ item, hovered, environment }: { item: LibraryItem; hovered: boolean; environment: CardEnvironment }) {
  const content = item.content;
  switch (content.kind) {
    case "link":
      if (item.sourceClassification?.itemKind === "recipe") {
        const host = (() => {
          try {
            return new URL(content.url).hostname.replace(/^www\./, "");
          } catch {
            return undefined;
          }
        })();
        return <RecipeCard item={item} title={item.title} publication={content.siteName || host} picture={content.image} />;
      }
      return <LinkCard item={item} content={content} />;
    case "image":
      return <ImageCard item={item} content={content} />;
    case "article":
      return <ArticleCard item={item} content={content} />;
    case "book":
      return <BookCard item={item} content={content} />;
    case "code":
      return <CodeCard title={item.title} content={content} />;
    case "github":
      return <GitHubCard item={item} content={content} />;
    case "document":
      return <DocumentCard item={item} content={content} />;
    case "product":
      return <ProductCard item={item} content={content} />;
    case "post":
      return <PostCard item={item} content={content} source={itemSourceLink(item) ?? item.id} />;
    case "spotify":
      return <SpotifyCard item={item} content={content} />;
    case "video":
      return "videoFile" in content ? <VideoFileCard item={item} content={content} hovered={hovered} /> : <OnlineVideoCard item={item} content={content} />;
    case "note":
      return <NoteCard content={content} />;
    case "list":
      return <ListCard title={item.title} content={content} />;
    case "recipe":
      return <RecipeCard item={item} title={content.recipe.title} publication={content.recipe.publication} picture={content.recipe.image?.src} recipe={content.recipe} />;
    case "event":
      return <EventPass item={item} content={content} now={environment.now} />;
    case "place":
      return <PlaceCard item={item} content={content} dark={environment.dark} />;
    case "quote":
      return <QuoteCard quote={content.quote} />;
    case "audio":
      return <AudioCard item={item} content={content} transcribing={environment.transcribingIds?.has(item.id) ?? false} />;
  }
}

/** The label the card's button reads out: the kind's own label where it has one, else the title. */
export function cardLabel(item: LibraryItem): string {
  const content = item.content;
  if (content.kind === "code") return codeCardLabel(content, item.title);
  if (content.kind === "github") return githubCardLabel(content) ?? decodedText(item.title);
  if (content.kind === "post") return postCardLabel(content) ?? decodedText(item.title);
  if (content.kind === "quote") return "Open quote";
  return decodedText(item.title);
}

export interface ItemCardProps extends CardState, ItemCardHandlers {
  item: LibraryItem;
  environment: CardEnvironment;
  menuOpen?: boolean;
}

export const ItemCard = memo(function ItemCard({ item, environment, inspected, selected, dimmed, selecting, menuOpen = false, onPress, onOpen, onContextMenu, onToggleSelect }: ItemCardProps) {
  const [hovered, setHovered] = useState(false);
  const kind = item.content.kind;
  const title = decodedText(item.title);
  const bottomStar = kind === "event" || kind === "quote";
  const reminder = item.reminder && !item.reminder.notifiedAt && kind !== "audio" && kind !== "event" ? item.reminder : undefined;
  const indexing = environment.aiOn && (item.indexState === "waiting" || item.indexState === "indexing") ? item.indexState : undefined;
  const outlined = inspected || menuOpen;
  return (
    <div
      data-item-card={item.id}
      data-kind={kind}
      data-selected={selected || undefined}
      className={cn("group relative rounded-2xl transition-opacity", dimmed && "opacity-45 hover:opacity-75")}
      onPointerEnter={() => setHovered(true)}
      onPointerLeave={() => setHovered(false)}
    >
      <div
        className={cn(
          "pointer-events-none",
          kind === "audio" && outlined && "[&_[data-audio-pill]]:ring-2 [&_[data-audio-pill]]:ring-ring",
          // The reminder chip stands above a note's or list's first line, not over it.
          reminder && (kind === "note" || kind === "list") && "[&>[data-card-kind]]:pt-10",
        )}
      >
        <CardContent item={item} hovered={hovered} environment={environment} />
      </div>
      {outlined && kind !== "audio" ? <span aria-hidden className="pointer-events-none absolute -inset-[3px] rounded-[19px] ring-2 ring-ring" /> : null}
      <button
        type="button"
        data-library-item-id={item.id}
        aria-label={cardLabel(item) === title ? title : cardLabel(item)}
        aria-pressed={selecting ? selected : undefined}
        className="absolute inset-0 z-10 rounded-2xl outline-none focus-visible:ring-2 focus-visible:ring-ring"
        onClick={(event) => onPress(item.id, event)}
        onDoubleClick={() => onOpen(item.id)}
        onKeyDown={(event: KeyboardEvent) => {
          if (event.key === "Enter") {
            event.preventDefault();
            onOpen(item.id);
          }
        }}
        onContextMenu={onContextMenu ? (event) => onContextMenu(item.id, event) : undefined}
      />
      {reminder ? (
        <span data-reminder-chip className="pointer-events-none absolute left-2 top-2 z-20 flex items-center gap-1 rounded-full bg-canvas/90 px-2 py-0.5 text-[11px] font-medium text-ink shadow-sm">
          <Icon icon={icons.reminder} size={12} />
          {reminderTimeText(reminder.at, environment.now)}
        </span>
      ) : null}
      {item.favorite && !selecting ? (
        <span
          role="img"
          aria-label="Favorite"
          className={cn("pointer-events-none absolute z-20 flex size-7 items-center justify-center rounded-full bg-canvas/90 text-favorite shadow-sm", bottomStar ? "bottom-2 right-2" : "right-2 top-2")}
        >
          <Icon icon={icons.starFilled} size={14} />
        </span>
      ) : null}
      {indexing ? (
        <span
          role="img"
          aria-label={indexing === "waiting" ? "Waiting to be indexed" : "Indexing…"}
          className={cn("pointer-events-none absolute bottom-2 right-2 z-20 size-3 rounded-full bg-summary-blue", indexing === "indexing" && "animate-pulse")}
        />
      ) : null}
      {selecting ? (
        <span className="absolute right-2 top-2 z-20">
          <RoundCheckbox checked={selected} label={`Select ${title}`} onCheckedChange={() => onToggleSelect?.(item.id)} />
        </span>
      ) : null}
    </div>
  );
});
