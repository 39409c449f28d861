// Shared pieces of the cards: item file addresses, decoded titles, remote pictures that send no
// referrer, the media frame, the cover backdrop and the kind icons.
import { decodeHTML } from "entities";
import { useEffect, useState, type ReactNode } from "react";
import type { ItemKind } from "../../library/record/item-kinds";
import { itemFileUrl } from "../../library/native-command-bridge";
import { knownMediaBase, mediaAddressOf, mediaBase } from "../../pages/shell";
import { cn } from "../kit/class-names";
import { Icon, icons, type IconData } from "../kit/icons";
import { coverPattern } from "./cover-pattern";

/** The address a picture or media file loads from: item files through the asset scheme. */
export function resolvedAddress(item: { id: string }, address: string | undefined): string | undefined {
  if (!address) return undefined;
  try {
    return itemFileUrl(item, address);
  } catch {
    return address;
  }
}

/**
 * The address an audio or video element plays from: item files through the shell's media
 * server, which the media player can read; undefined until the shell has said where it is.
 */
export function useMediaAddress(item: { id: string }, address: string | undefined): string | undefined {
  const resolved = resolvedAddress(item, address);
  const [base, setBase] = useState(knownMediaBase);
  const waiting = base === undefined && resolved !== undefined;
  useEffect(() => {
    if (!waiting) return;
    let live = true;
    void mediaBase().then((found) => live && setBase(found));
    return () => {
      live = false;
    };
  }, [waiting]);
  if (resolved === undefined || base === undefined) return undefined;
  return mediaAddressOf(resolved, base);
}

/** Text from pages and posts: character references decoded, shown as text. */
export function decodedText(text: string): string {
  return decodeHTML(text);
}

const KIND_ICONS: Record<ItemKind, IconData> = {
  image: icons.picture,
  article: icons.fileText,
  link: icons.link,
  video: icons.video,
  post: icons.message,
  spotify: icons.music,
  audio: icons.microphone,
  book: icons.book,
  product: icons.tag,
  recipe: icons.recipe,
  event: icons.event,
  place: icons.mapPin,
  quote: icons.quoteFilled,
  note: icons.note,
  list: icons.checklist,
  code: icons.code,
  github: icons.terminal,
  document: icons.file,
};

export function kindIcon(kind: ItemKind): IconData {
  return KIND_ICONS[kind];
}

export function KindIcon({ kind, size = 20, className }: { kind: ItemKind; size?: number; className?: string }) {
  return <Icon icon={kindIcon(kind)} size={size} className={className} />;
}

export interface RemotePictureProps {
  src: string;
  alt?: string;
  className?: string;
  onError?: () => void;
  onLoad?: (size: { width: number; height: number }) => void;
  eager?: boolean;
}

/** A picture loaded lazily and without a referrer. */
export function RemotePicture({ src, alt = "", className, onError, onLoad, eager = false }: RemotePictureProps) {
  return (
    <img
      src={src}
      alt={alt}
      referrerPolicy="no-referrer"
      loading={eager ? "eager" : "lazy"}
      decoding="async"
      draggable={false}
      className={className}
      onError={onError}
      onLoad={(event) => onLoad?.({ width: event.currentTarget.naturalWidth, height: event.currentTarget.naturalHeight })}
    />
  );
}

/** Whether a picture failed, remembered per address for the card's life. */
export function usePictureFailure(address: string | undefined): [boolean, () => void] {
  const [failed, setFailed] = useState<string | null>(null);
  return [address !== undefined && failed === address, () => setFailed(address ?? null)];
}

export interface MediaFrameProps {
  src: string;
  ratio: number;
  alt?: string;
  caption?: ReactNode;
  badges?: ReactNode;
  onError?: () => void;
  onLoad?: (size: { width: number; height: number }) => void;
  className?: string;
}

/** A rounded picture frame: the picture covers it at the ratio, a hairline ring, badges and a caption chip. */
export function MediaFrame({ src, ratio, alt, caption, badges, onError, onLoad, className }: MediaFrameProps) {
  return (
    <div className={cn("relative w-full overflow-hidden rounded-2xl bg-ink/5", className)} style={{ aspectRatio: String(ratio) }}>
      <RemotePicture src={src} alt={alt} onError={onError} onLoad={onLoad} className="absolute inset-0 h-full w-full object-cover" />
      <div className="pointer-events-none absolute inset-0 rounded-2xl ring-1 ring-inset ring-ink/10" />
      {badges}
      {caption !== undefined && caption !== null && caption !== "" ? (
        <div className="absolute inset-x-2 bottom-2 flex">
          <span className="max-w-full truncate rounded-full bg-[#000]/55 px-2.5 py-1 text-[#fff] backdrop-blur-md">{caption}</span>
        </div>
      ) : null}
    </div>
  );
}

/** The cover backdrop of link-like cards without a picture. */
export function CoverBackdrop({ address, ratio = 1.91, children, className }: { address: string; ratio?: number; children?: ReactNode; className?: string }) {
  return (
    <div
      data-cover-pattern={coverPattern(address)}
      className={cn("relative flex w-full flex-col items-center justify-center gap-2 overflow-hidden rounded-2xl bg-paper bg-cover bg-center p-4 text-center text-ink ring-1 ring-inset ring-ink/10", className)}
      style={{ aspectRatio: String(ratio), backgroundImage: `url("${coverPattern(address)}")` }}
    >
      {children}
    </div>
  );
}

export function PlayMark({ label, size = 44 }: { label?: string; size?: number }) {
  return (
    <span role={label ? "img" : undefined} aria-label={label} className="absolute inset-0 flex items-center justify-center">
      <span className="flex items-center justify-center rounded-full bg-[#000]/45 text-[#fff] backdrop-blur-md" style={{ width: size, height: size }}>
        <Icon icon={icons.play} size={size * 0.45} />
      </span>
    </span>
  );
}
