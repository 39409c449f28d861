// Bodies led by a picture: the picture page, the cover page, the link page, the Spotify page, the
// product page and the online video page with its privacy-enhanced player.
import { useState } from "react";
import type { ItemContentOf } from "../../library/record/item-record";
import { openUrl } from "../../pages/shell";
import { CoverBackdrop, decodedText, RemotePicture, resolvedAddress } from "../cards/card-support";
import { hostWithoutWww } from "../cards/item-picture";
import { Icon, icons } from "../kit/icons";
import { SiteIcon } from "../site-icons";
import { GridBackdrop } from "./grid-backdrop";
import { isOnlineVideoId, ONLINE_VIDEO_PERMISSIONS, onlineVideoEmbedAddress, sourceButtonOf } from "./item-page-rules";

type Item = { id: string; title: string; thumbnail?: string };

export function openInBrowser(href: string): void {
  void openUrl(href).catch((error) => console.error("❌ The link couldn't be opened.", error));
}

const pillButton = "inline-flex items-center gap-1.5 rounded-full bg-ink px-4 py-2 text-[13px] font-medium text-canvas hover:bg-ink/85";
// The same on a paper card, whose colours stay light in both themes.
const paperPillButton = "inline-flex items-center gap-1.5 rounded-full bg-paper-foreground px-4 py-2 text-[13px] font-medium text-paper hover:bg-paper-foreground/85";

export function PicturePage({ item, content }: { item: Item; content: ItemContentOf<"image"> }) {
  const src = resolvedAddress(item, content.src);
  return (
    <GridBackdrop className="absolute inset-0 min-h-0">
      <div className="flex flex-1 items-center justify-center p-12">
        {src ? <img data-picture-page src={src} alt={content.alt} className="max-h-[calc(100vh-44px-48px-96px)] max-w-full object-contain shadow-lg" /> : null}
      </div>
    </GridBackdrop>
  );
}

export function CoverPage({ item, content }: { item: Item; content: ItemContentOf<"book"> }) {
  const book = content.book;
  const src = resolvedAddress(item, book.cover);
  return (
    <GridBackdrop className="absolute inset-0">
      <div className="flex flex-1 flex-col items-center justify-center gap-6 p-10">
        <div role="img" aria-label={`Cover of ${book.title}`} className="relative aspect-[2/3] max-h-[560px] overflow-hidden rounded-r-md rounded-l-sm shadow-2xl" style={{ height: "min(560px, 70vh)" }}>
          {src ? <RemotePicture src={src} alt="" className="absolute inset-0 size-full object-cover" eager /> : null}
          <span aria-hidden className="absolute inset-y-0 left-0 w-4 bg-gradient-to-r from-[#000]/35 via-[#fff]/10 to-transparent" />
        </div>
        <div className="text-center">
          <p className="font-editorial text-[22px] text-ink">{book.title}</p>
          <p className="text-[13px] text-ink/65">{[book.author, book.year].filter(Boolean).join(" · ")}</p>
        </div>
      </div>
    </GridBackdrop>
  );
}

export function LinkPage({ item, content }: { item: Item & { sourceAction?: { href: string; label: string; provider: string } }; content: ItemContentOf<"link"> }) {
  const picture = resolvedAddress(item, content.image);
  const [failed, setFailed] = useState(false);
  const site = content.siteName ? decodedText(content.siteName) : (hostWithoutWww(content.url) ?? content.url);
  const target = sourceButtonOf({ content, sourceAction: item.sourceAction as never })?.href ?? content.url;
  return (
    <GridBackdrop className="absolute inset-0">
      <div className="mx-auto flex max-w-[560px] flex-1 flex-col items-center justify-center gap-5 p-10 text-center">
        {picture && !failed ? (
          <img src={picture} alt="" onError={() => setFailed(true)} className="rounded-2xl object-cover shadow-lg" style={{ maxHeight: "min(380px, 48vh)" }} />
        ) : (
          <CoverBackdrop address={content.url} className="max-w-[420px]">
            <SiteIcon url={content.url} className="size-10" />
          </CoverBackdrop>
        )}
        <p className="flex items-center gap-2 text-[13px] text-ink/65">
          <SiteIcon url={content.url} className="size-4" />
          {site}
        </p>
        <h2 className="line-clamp-3 font-desktop-heading text-[24px] font-semibold text-ink">{decodedText(item.title)}</h2>
        {content.description ? <p className="line-clamp-3 text-[15px] text-ink/70">{decodedText(content.description)}</p> : null}
        <button type="button" className={pillButton} onClick={() => openInBrowser(target)}>
          Open {site}
          <Icon icon={icons.arrowUpRight} size={14} />
        </button>
      </div>
    </GridBackdrop>
  );
}

export function SpotifyPage({ item, content, source }: { item: Item; content: ItemContentOf<"spotify">; source: { href: string; label: string } | null }) {
  const spotify = content.spotify;
  const artwork = resolvedAddress(item, spotify.artwork);
  return (
    <div className="flex flex-col items-center gap-4 text-center">
      {artwork ? <img src={artwork} alt="" className="rounded-xl object-cover shadow-xl" style={{ maxWidth: 300, maxHeight: "40vh" }} /> : null}
      {source ? (
        <>
          <h2 className="font-desktop-heading text-[22px] font-semibold text-ink">{spotify.title}</h2>
          {spotify.description ? <p className="text-[14px] text-ink/65">{spotify.description}</p> : null}
          <button type="button" className={pillButton} onClick={() => openInBrowser(source.href)}>
            <SiteIcon url={source.href} className="size-4" />
            {source.label}
            <Icon icon={icons.arrowUpRight} size={14} />
          </button>
        </>
      ) : null}
    </div>
  );
}

export function ProductPage({ item, content, source }: { item: Item; content: ItemContentOf<"product">; source: { href: string } | null }) {
  const product = content.product;
  const picture = resolvedAddress(item, product.image);
  const [ratio, setRatio] = useState(1);
  return (
    <div data-product-page className="mx-auto w-full max-w-[400px] rounded-2xl bg-paper p-4 shadow-xl ring-1 ring-ink/10">
      {picture ? (
        <div className="relative overflow-hidden rounded-xl bg-paper-foreground/5" style={{ aspectRatio: String(ratio), maxHeight: "42vh" }}>
          <RemotePicture src={picture} alt="" className="absolute inset-0 size-full object-contain" onLoad={({ width, height }) => setRatio(width / height)} eager />
          {product.brand ? <span className="absolute top-3 left-3 rounded-full bg-paper/90 px-2.5 py-1 text-[11px] font-semibold text-paper-foreground">{product.brand}</span> : null}
        </div>
      ) : null}
      {product.variant ? <p className="mt-4 text-[12px] text-paper-foreground/70">{product.variant}</p> : null}
      <h2 className="mt-1 font-desktop-heading text-[20px] font-semibold text-paper-foreground">{product.name}</h2>
      <p className="mt-3 text-[22px] font-semibold text-paper-foreground">{product.price}</p>
      <p className="text-[11px] text-paper-foreground/70">Price when saved</p>
      {source ? (
        <button type="button" className={`${paperPillButton} mt-4 w-full justify-center`} onClick={() => openInBrowser(source.href)}>
          Visit store
        </button>
      ) : null}
    </div>
  );
}

export function OnlineVideoPage({ item, content }: { item: Item; content: ItemContentOf<"video"> & { video: unknown } }) {
  const video = (content as Extract<ItemContentOf<"video">, { video: unknown }>).video;
  const [playing, setPlaying] = useState(false);
  const short = video.isShort === true;
  const embed = onlineVideoEmbedAddress(video.youtubeId);
  const poster = resolvedAddress(item, video.poster);
  return (
    <div className="mx-auto w-full" style={{ maxWidth: short ? 340 : 660 }}>
      <div className="relative overflow-hidden rounded-2xl bg-[#000] shadow-xl" style={{ aspectRatio: short ? "9 / 16" : "16 / 9" }}>
        {playing && embed ? (
          <iframe data-video-embed src={embed} title={video.title} allow={ONLINE_VIDEO_PERMISSIONS} allowFullScreen className="absolute inset-0 size-full border-0" />
        ) : (
          <>
            {poster ? <RemotePicture src={poster} alt="" className="absolute inset-0 size-full object-cover" eager /> : null}
            <button
              type="button"
              aria-label={`Play ${video.title}`}
              disabled={!isOnlineVideoId(video.youtubeId)}
              onClick={() => setPlaying(true)}
              className="absolute inset-0 flex items-center justify-center disabled:cursor-not-allowed"
            >
              <span className="flex size-16 items-center justify-center rounded-full bg-[#000]/55 text-[#fff] backdrop-blur-md">
                <Icon icon={icons.play} size={28} />
              </span>
            </button>
          </>
        )}
      </div>
      <h2 className="mt-4 font-desktop-heading text-[18px] font-semibold text-ink">{video.title}</h2>
      <p className="text-[13px] text-ink/65">{[video.creator, video.duration].filter(Boolean).join(" · ")}</p>
    </div>
  );
}
